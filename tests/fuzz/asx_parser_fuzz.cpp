// Feeds arbitrary bytes to the ASX reader as a playlist from an http address.
#include "playback/AsxParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("http://h.example/dir/list.asx"));
    parseAsxServers(body, base);
    return 0;
}
