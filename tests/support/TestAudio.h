#pragma once

#include <QByteArray>

// The audio output of every test: a sink that keeps time and plays into
// nothing. The test main hands it to the processes the tests start as well.
inline QByteArray testAudioSink() {
    return QByteArrayLiteral("fakesink sync=true");
}
