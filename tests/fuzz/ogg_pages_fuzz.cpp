// The Ogg page cutter, fed the same bytes in one go and in two parts, and the
// length read from its pages.
#include "playback/OggPages.h"

#include <cstdlib>

namespace {

std::vector<OggPages::Page> cut(QByteArrayView bytes, qsizetype split) {
    OggPages cutter;
    std::vector<OggPages::Page> pages = cutter.push(bytes.first(split));
    for (OggPages::Page& page : cutter.push(bytes.sliced(split))) {
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte says where the second part begins.
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));
    const qsizetype split = bytes.isEmpty() ? 0 : data[0] * bytes.size() / 256;
    const std::vector<OggPages::Page> whole = cut(bytes, bytes.size());
    const std::vector<OggPages::Page> parts = cut(bytes, split);
    if (whole.size() != parts.size()) {
        std::abort();
    }
    qsizetype total = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i].bytes != parts[i].bytes || whole[i].beginsStream != parts[i].beginsStream ||
            !whole[i].bytes.startsWith("OggS") || whole[i].bytes.size() < 27) {
            std::abort();
        }
        total += whole[i].bytes.size();
    }
    if (total > bytes.size()) {
        std::abort();
    }
    OggTime time;
    time.push(bytes);
    if (time.seconds() < 0) {
        std::abort();
    }
    return 0;
}
