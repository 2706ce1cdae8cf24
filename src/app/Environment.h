#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <string_view>

// The environment is read here, in the wiring, and its values are handed to
// the backends, so none of them depends on the process it runs in.

// The value of an environment variable; empty when it is not set.
inline std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The same value as text in the locale's encoding, as file names are.
inline QString environmentText(const char* name) {
    const std::string_view value = environment(name);
    return QString::fromLocal8Bit(value.data(), static_cast<qsizetype>(value.size()));
}

// The same value as bytes, for a value that is handed on as it is.
inline QByteArray environmentBytes(const char* name) {
    const std::string_view value = environment(name);
    return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

// The GStreamer description of the audio output; autoaudiosink when empty.
inline QByteArray audioSinkFromEnvironment() {
    return environmentBytes("ORVANTA_AUDIO_SINK");
}
