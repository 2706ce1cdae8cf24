#pragma once

#include <QString>

#include <cstdint>

class RegistryHive;

// Reads and writes single values of one key of the current user's hive. The
// key is named by SetKey and looked up again on every call; nothing stays open
// between calls. Reads go through a 255-character buffer: string data that
// does not fit, a missing value or one of another type gives the caller's
// default. Used from one thread.
class CRegistry {
public:
    explicit CRegistry(RegistryHive& hive);

    // An empty key is the root. With bCanCreate the key is created when missing.
    bool SetKey(const QString& strKey, bool bCanCreate);
    // The value's type, or 0 when it cannot be read.
    std::uint32_t GetDataType(const QString& strValueName);
    QString ReadString(const QString& strName, const QString& strDefault);
    // The first 4 bytes as a number, whatever the stored type.
    bool ReadBool(const QString& strName, bool bDefault);
    // Refuses text over 254 characters, keeping the old value.
    bool WriteString(const QString& strName, const QString& strValue);
    bool WriteBool(const QString& strName, bool bValue);

    static constexpr int kReadBufferChars = 255;
    static constexpr int kMaxWriteChars = kReadBufferChars - 1;

protected:
    QString m_strPath;

private:
    RegistryHive& m_hive;
};
