// Feeds arbitrary bytes to the M3U reader as a playlist from an http address.
#include "playback/M3uParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("http://h.example/dir/list.m3u"));
    parseM3uServers(body, "audio/x-mpegurl", base);
    return 0;
}
