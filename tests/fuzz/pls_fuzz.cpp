// The PLS reader over any bytes a server may send.
#include "playback/PlsParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("http://h.example/dir/radio.pls"));
    const QStringList servers = parsePlsServers(bytes, base);
    // Every server comes from its own line, so there are never more than lines.
    if (servers.size() > bytes.count('\n') + 1) {
        std::abort();
    }
    for (const QString& server : servers) {
        if (server.contains(QLatin1Char('\n'))) {
            std::abort();
        }
    }
    return 0;
}
