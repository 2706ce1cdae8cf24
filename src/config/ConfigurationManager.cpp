/*
 * Maps each serial-port setting to a named value under one registry key. The text getters go
 * through readSetting and the text savers through saveSetting; Auto Connect takes the same steps
 * with a flag. Each path calls openKey first, since the base class reads and writes at whatever
 * path m_strPath holds. Nothing is cached here, so a getter gives what the hive returns at that
 * moment.
 */
#include "config/ConfigurationManager.h"

namespace {

// These are the names values are stored under; changing one would leave saved settings unread and
// bring back the default.
const QString kPortName = QStringLiteral("Port Name");
const QString kBaudRate = QStringLiteral("Baud Rate");
const QString kDataBits = QStringLiteral("Data Bits");
const QString kStopBits = QStringLiteral("Stop Bits");
const QString kParity = QStringLiteral("Parity");
const QString kAutoConnect = QStringLiteral("Auto Connect");

}  // namespace

void ConfigurationManager::openKey() {
    SetKey(kSettingsKey, true);
}

QString ConfigurationManager::readSetting(const QString& name, const QString& fallback) {
    openKey();
    return ReadString(name, fallback);
}

void ConfigurationManager::saveSetting(const QString& name, const QString& value) {
    openKey();
    WriteString(name, value);
}

QString ConfigurationManager::getPortNameString() {
    // Empty when nothing is stored, so a caller cannot tell that from a stored empty name.
    return readSetting(kPortName, QString());
}

QString ConfigurationManager::getBaudRateString() {
    return readSetting(kBaudRate, QStringLiteral("9600"));
}

QString ConfigurationManager::getDataBitsString() {
    return readSetting(kDataBits, QStringLiteral("8"));
}

QString ConfigurationManager::getStopBitsString() {
    return readSetting(kStopBits, QStringLiteral("1"));
}

QString ConfigurationManager::getParityString() {
    return readSetting(kParity, QStringLiteral("n"));
}

bool ConfigurationManager::getAutoConnect() {
    openKey();
    return ReadBool(kAutoConnect, false);
}

void ConfigurationManager::savePortNameString(const QString& portName) {
    saveSetting(kPortName, portName);
}

void ConfigurationManager::saveBaudRateString(const QString& baudRate) {
    saveSetting(kBaudRate, baudRate);
}

void ConfigurationManager::saveDataBitsString(const QString& dataBits) {
    saveSetting(kDataBits, dataBits);
}

void ConfigurationManager::saveStopBitsString(const QString& stopBits) {
    saveSetting(kStopBits, stopBits);
}

void ConfigurationManager::saveParityString(const QString& parity) {
    saveSetting(kParity, parity);
}

void ConfigurationManager::saveAutoConnect(bool autoConnect) {
    openKey();
    WriteBool(kAutoConnect, autoConnect);
}
