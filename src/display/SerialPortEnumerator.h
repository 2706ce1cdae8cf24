#pragma once

#include <QString>
#include <QStringList>

// The system's serial ports, for the user to pick from. Used from one thread.
class SerialPortEnumerator {
public:
    struct Listing {
        QStringList ports;  // device paths and their stable aliases, any order
        QString error;      // the system's message when it could not list them
    };

    virtual ~SerialPortEnumerator() = default;
    virtual Listing listPorts() = 0;
    // Whether path names an existing character device (links followed).
    virtual bool isCharacterDevice(const QString& path) = 0;
};
