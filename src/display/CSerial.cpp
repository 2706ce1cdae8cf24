#include "display/CSerial.h"

#include "display/SerialDevice.h"

CSerial::CSerial(SerialDevice& device) : m_device(device) {}
CSerial::~CSerial() {
    Close();
}
bool CSerial::Open(const QString&, const QString&, const QString&, const QString&,
                   const QString&) {
    return false;
}
bool CSerial::Close() {
    return true;
}
bool CSerial::WriteCommByte(unsigned char) {
    return true;
}
bool CSerial::sendText(const QString&) {
    return m_bOpened;
}
bool CSerial::sendTextCentered(const QString&) {
    return m_bOpened;
}
