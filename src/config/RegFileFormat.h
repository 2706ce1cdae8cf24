#pragma once

#include "config/RegistryHive.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The registry export text format, in UTF-8: a header line, then one
// "[full key name]" section per key with its values as "name"="text",
// "name"=dword:0000002a or "name"=hex(N):01,02 lines; @ names the unnamed
// value. Text keeps exactly the bytes it stands for, so a string value that
// text cannot carry exactly goes out as hex(1).
struct RegDocument {
    struct Key {
        QString name;  // "HKEY_CURRENT_USER\Software\Orvanta"
        std::vector<std::pair<QString, RegistryHive::Value>> values;
    };
    std::vector<Key> keys;  // file order

    // Case-insensitive, as the registry compares names.
    Key* findKey(const QString& name);
    static RegistryHive::Value* findValue(Key& key, const QString& name);
};

inline const QString kRegFileHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// Nothing when the bytes are not a document of this format.
std::optional<RegDocument> parseRegFile(const QByteArray& bytes);
QByteArray formatRegFile(const RegDocument& document);
