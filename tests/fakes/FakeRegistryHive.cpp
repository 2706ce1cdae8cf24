/*
 * Keys live in a nested map, from path to value name to value. The four RegistryHive calls are
 * logged before their result is decided, so refused ones show up in the log too.
 */
#include "fakes/FakeRegistryHive.h"

bool FakeRegistryHive::createKey(const QString& path) {
    calls.append(QStringLiteral("createKey ") + path);
    // A key that is already there counts as created, even with failCreate set.
    if (keys.count(path)) {
        return true;
    }
    if (failCreate) {
        return false;
    }
    keys[path];
    return true;
}

bool FakeRegistryHive::keyExists(const QString& path) {
    calls.append(QStringLiteral("keyExists ") + path);
    // The empty path is the root of the hive, which exists without an entry in keys.
    return path.isEmpty() || keys.count(path) != 0;
}

std::optional<RegistryHive::Value> FakeRegistryHive::queryValue(const QString& path,
                                                                const QString& name) {
    calls.append(QStringLiteral("queryValue %1 %2").arg(path, name));
    const auto key = keys.find(path);
    if (key == keys.end()) {
        return std::nullopt;
    }
    const auto value = key->second.find(name);
    if (value == key->second.end()) {
        return std::nullopt;
    }
    return value->second;
}

bool FakeRegistryHive::setValue(const QString& path, const QString& name, const Value& value) {
    calls.append(QStringLiteral("setValue %1 %2").arg(path, name));
    const auto key = keys.find(path);
    // Checked before keys[path] below, which would create a missing key by itself. Only the root
    // may be written without createKey() or put() first.
    if (failWrites || (key == keys.end() && !path.isEmpty())) {
        return false;
    }
    keys[path][name] = value;
    return true;
}

void FakeRegistryHive::put(const QString& path, const QString& name, const Value& value) {
    keys[path][name] = value;
}

RegistryHive::Value FakeRegistryHive::text(const QString& text) {
    return {REG_SZ, registryStringData(text)};
}

RegistryHive::Value FakeRegistryHive::number(std::uint32_t number) {
    QByteArray data;
    for (int i = 0; i < 4; ++i) {
        // Low byte first: 0x01020304 is stored as 04 03 02 01.
        data += static_cast<char>((number >> (8 * i)) & 0xFF);
    }
    return {REG_DWORD, data};
}
