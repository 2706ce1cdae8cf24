/*
 * Turns registry bytes into strings and flags and back. SetKey stores a path in m_strPath, and the
 * other methods hand that path to the hive with a value name, so SetKey must come first unless the
 * root is meant. Numbers and UTF-16 units are read low byte first.
 */
#include "config/CRegistry.h"

#include "config/RegistryHive.h"

#include <optional>

CRegistry::CRegistry(RegistryHive& hive) : m_hive(hive) {}

bool CRegistry::SetKey(const QString& strKey, bool bCanCreate) {
    if (strKey.isEmpty()) {
        m_strPath.clear();
        return true;
    }
    // On failure the path chosen earlier stays selected.
    if (!(bCanCreate ? m_hive.createKey(strKey) : m_hive.keyExists(strKey))) {
        return false;
    }
    m_strPath = strKey;
    return true;
}

std::uint32_t CRegistry::GetDataType(const QString& strValueName) {
    const std::optional<RegistryHive::Value> value = m_hive.queryValue(m_strPath, strValueName);
    return value ? value->type : REG_NONE;
}

QString CRegistry::ReadString(const QString& strName, const QString& strDefault) {
    const std::optional<RegistryHive::Value> value = m_hive.queryValue(m_strPath, strName);
    // 255 units are 510 bytes; 512 bytes already give the default.
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ) ||
        value->data.size() > kReadBufferChars * 2) {
        return strDefault;
    }
    const QByteArray& data = value->data;
    QString text;
    // An odd last byte is dropped, and text ends at the first null: 41 00 00 00 42 00 gives "A".
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8));
        if (unit == 0) {
            break;
        }
        text += QChar(unit);
    }
    return text;
}

bool CRegistry::ReadBool(const QString& strName, bool bDefault) {
    const std::optional<RegistryHive::Value> value = m_hive.queryValue(m_strPath, strName);
    if (!value || value->data.size() > 4) {
        return bDefault;
    }
    // Missing high bytes count as zero: 00 01 gives 256, hence true, and empty data gives false,
    // not the default.
    std::uint32_t number = 0;
    for (qsizetype i = value->data.size() - 1; i >= 0; --i) {
        number = (number << 8) | static_cast<unsigned char>(value->data[i]);
    }
    return number != 0;
}

bool CRegistry::WriteString(const QString& strName, const QString& strValue) {
    if (strValue.size() > kMaxWriteChars) {
        return false;
    }
    return m_hive.setValue(m_strPath, strName, {REG_SZ, registryStringData(strValue)});
}

bool CRegistry::WriteBool(const QString& strName, bool bValue) {
    QByteArray data(4, '\0');
    data[0] = bValue ? 1 : 0;
    return m_hive.setValue(m_strPath, strName, {REG_DWORD, data});
}
