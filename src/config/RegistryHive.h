#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Value types of the registry, with the numbers the stored format uses.
enum RegistryType : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

// The current user's registry hive. Keys are addressed by their path below
// the current-user root ("Software\Orvanta"; the empty path is the root),
// names of keys and values compare without regard to case, and every value is
// a type number with its raw bytes. Each call opens and closes what it needs,
// so nothing is held between calls. Used from one thread.
class RegistryHive {
public:
    struct Value {
        std::uint32_t type = REG_NONE;
        QByteArray data;
        friend bool operator==(const Value&, const Value&) = default;
    };

    virtual ~RegistryHive() = default;
    // Creates the key when missing; true when it exists afterwards.
    virtual bool createKey(const QString& path) = 0;
    virtual bool keyExists(const QString& path) = 0;
    // Nothing when the key or the value is missing or cannot be read.
    virtual std::optional<Value> queryValue(const QString& path, const QString& name) = 0;
    // Sets or replaces a value of an existing key; false when the key is missing.
    virtual bool setValue(const QString& path, const QString& name, const Value& value) = 0;
};

// The bytes of a REG_SZ holding text: UTF-16LE with one null at the end.
QByteArray registryStringData(const QString& text);
