#pragma once

#include "config/RegistryHive.h"

#include <QString>
#include <QStringList>

#include <map>

// The current user's hive in memory. Key paths and value names are kept as
// given and compared exactly. Records every call; told to, it refuses to
// create keys or to set values.
class FakeRegistryHive : public RegistryHive {
public:
    bool createKey(const QString& path) override;
    bool keyExists(const QString& path) override;
    std::optional<Value> queryValue(const QString& path, const QString& name) override;
    bool setValue(const QString& path, const QString& name, const Value& value) override;

    // Puts a value in place, creating its key, without recording a call.
    void put(const QString& path, const QString& name, const Value& value);
    static Value text(const QString& text);
    static Value number(std::uint32_t number);

    bool failCreate = false;
    bool failWrites = false;

    std::map<QString, std::map<QString, Value>> keys;
    QStringList calls;  // "createKey <path>", "queryValue <path> <name>", ...
};
