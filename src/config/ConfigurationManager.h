#pragma once

#include "config/CRegistry.h"

#include <QString>

// The six serial-port settings under the current user's "Software\Orvanta"
// key, each with its default. Every getter and saver names the key again
// (creating it when missing, so a first read creates it too) and makes one
// read or write; savers ignore failures. Used from one thread.
class ConfigurationManager : public CRegistry {
public:
    explicit ConfigurationManager(RegistryHive& hive) : CRegistry(hive) {}

    QString getPortNameString();
    QString getBaudRateString();
    QString getDataBitsString();
    QString getStopBitsString();
    QString getParityString();
    bool getAutoConnect();

    void savePortNameString(const QString& portName);
    void saveBaudRateString(const QString& baudRate);
    void saveDataBitsString(const QString& dataBits);
    void saveStopBitsString(const QString& stopBits);
    void saveParityString(const QString& parity);
    void saveAutoConnect(bool autoConnect);

private:
    void openKey();
    QString readSetting(const QString& name, const QString& fallback);
    void saveSetting(const QString& name, const QString& value);
};

inline const QString kSettingsKey = QStringLiteral("Software\\Orvanta");
