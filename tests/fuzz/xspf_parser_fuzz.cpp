// Feeds arbitrary bytes to the XSPF reader as a playlist from an http address.
#include "playback/XspfParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("http://h.example/dir/list.xspf"));
    parseXspfServers(body, base);
    return 0;
}
