#pragma once

#include "display/SerialPortEnumerator.h"

#include <QSet>

// A fixed list of ports. Paths in characterDevices count as existing
// character devices; error, when set, is reported instead of the list.
class FakeSerialPortEnumerator : public SerialPortEnumerator {
public:
    Listing listPorts() override {
        ++listCalls;
        return error.isEmpty() ? Listing{ports, {}} : Listing{{}, error};
    }
    bool isCharacterDevice(const QString& path) override { return characterDevices.contains(path); }

    QStringList ports;
    QSet<QString> characterDevices;
    QString error;
    int listCalls = 0;
};
