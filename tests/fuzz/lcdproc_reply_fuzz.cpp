// The reader of an LCDproc server's replies, fed in pieces whose sizes the
// input chooses: it must hold its bound and never read past what it got.
#include "display/LcdprocProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t step = 1 + data[0] % 64;
    LcdprocReplyReader reader;
    for (std::size_t at = 1; at < size; at += step) {
        const std::size_t count = at + step <= size ? step : size - at;
        reader.append(QByteArrayView(bytes + at, static_cast<qsizetype>(count)));
        while (const std::optional<LcdprocReply> reply = reader.next()) {
            if (reader.lastLine().size() > LcdprocReplyReader::kMaxLine) {
                std::abort();
            }
            if (reply->kind == LcdprocReply::Kind::Connect &&
                (reply->width <= 0 || reply->height <= 0)) {
                std::abort();
            }
            (void)lcdprocLogText(reader.lastLine());
        }
    }
    return 0;
}
