// Feeds arbitrary bytes to the ASX reader as a playlist from an http address.
#include "playback/AsxParser.h"

#include <cstdlib>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    static const QUrl base(QStringLiteral("http://h.example/dir/list.asx"));
    const QList<AsxEntry> entries = parseAsxEntries(body, base);
    if (parseAsxServers(body, base).size() > entries.size()) {
        std::abort();
    }
    return 0;
}
