/*
 * Hands out fixed strings in the form CSerial::Open() parses, giving 9600 baud, 8 data bits, 1
 * stop bit and no parity, without reading the hive.
 */
#pragma once

#include <QString>

class RegistryHive;

// The six serial-port settings with their defaults (stub).
class ConfigurationManager {
public:
    explicit ConfigurationManager(RegistryHive& hive) : m_hive(hive) {}
    QString getPortNameString() { return QString(); }
    QString getBaudRateString() { return QStringLiteral("9600"); }
    QString getDataBitsString() { return QStringLiteral("8"); }
    QString getStopBitsString() { return QStringLiteral("1"); }
    QString getParityString() { return QStringLiteral("n"); }
    RegistryHive& hive() { return m_hive; }

private:
    // A reference, so the hive must outlive this object.
    RegistryHive& m_hive;
};
