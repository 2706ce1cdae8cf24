#pragma once

#include <QString>

#include <atomic>

// Finds out why a server gave the player nothing: the media framework's
// HTTP source says only that its stream failed, whether the port was closed,
// the host unknown or the certificate refused.
class ConnectionProbe {
public:
    virtual ~ConnectionProbe() = default;
    // Connects to url once and returns what went wrong on the way, in one
    // sentence (see failureInWords()); empty when the server answers. Blocks;
    // any thread. cancelled ends it within about a second.
    virtual QString whyUnreachable(const QString& url, const std::atomic<bool>& cancelled) = 0;
};
