#pragma once
// Placeholder until the hive's fake lands.
#include "display/RegistryHive.h"

class FakeRegistryHive : public RegistryHive {
public:
    bool createKey(const QString&) override { return true; }
    std::optional<Value> queryValue(const QString&, const QString&) override {
        return std::nullopt;
    }
    bool setValue(const QString&, const QString&, const Value&) override { return true; }
};
