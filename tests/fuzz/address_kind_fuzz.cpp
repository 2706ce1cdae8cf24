// Classifies an answer and reads it as its kind. The input is a content type,
// a line feed and the body; a first byte 'I' means the answer carried icy-
// headers, and then a byte 'M' that it came from an .m3u8 address.
#include "playback/AddressKind.h"
#include "playback/PlaylistServers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArrayView input(data, static_cast<qsizetype>(size));
    const bool icy = input.startsWith('I');
    if (icy) {
        input = input.sliced(1);
    }
    const bool m3u8 = input.startsWith('M');
    if (m3u8) {
        input = input.sliced(1);
    }
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArrayView contentType = lineEnd < 0 ? QByteArrayView() : input.first(lineEnd);
    const QByteArrayView body = lineEnd < 0 ? input : input.sliced(lineEnd + 1);
    static const QUrl base(QStringLiteral("http://h.example/dir/radio"));
    static const QString m3u8Address = QStringLiteral("http://h.example/dir/radio.m3u8");
    const AddressKind kind =
        classifyAddress(contentType, icy, body, m3u8 ? QStringView(m3u8Address) : QStringView());
    isStreamResponse(contentType, icy, body.first(std::min<qsizetype>(body.size(), 4)));
    playlistEntries(kind, base.toString(), body, contentType, base);
    return 0;
}
