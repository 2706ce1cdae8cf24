#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The current user's settings hive (stub: the display subsystem refines this).
class RegistryHive {
public:
    struct Value {
        unsigned type;
        QByteArray data;
    };
    virtual ~RegistryHive() = default;
    virtual bool createKey(const QString& path) = 0;
    virtual std::optional<Value> queryValue(const QString& path, const QString& name) = 0;
    virtual bool setValue(const QString& path, const QString& name, const Value& value) = 0;
};
