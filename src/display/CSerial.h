#pragma once

#include <QString>

class SerialDevice;

// The write-only link to the 20-column character display (stub).
class CSerial {
public:
    explicit CSerial(SerialDevice& device);
    ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    bool Open(const QString& portNameString, const QString& baudRateString,
              const QString& dataBitsString, const QString& stopBitsString,
              const QString& parityString);
    bool Close();
    bool WriteCommByte(unsigned char b);
    bool sendText(const QString& _text);
    bool sendTextCentered(const QString& _text);
    bool isOpen() const { return m_bOpened; }

private:
    SerialDevice& m_device;
    bool m_bOpened = false;
};
