// The store file of the serial settings: whatever parses is written and parses
// back to the same document, and writing that again gives the same bytes.
#include "config/RegFileFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<RegDocument> parsed = parseRegFile(bytes);
    if (!parsed) {
        return 0;
    }
    const QByteArray written = formatRegFile(*parsed);
    const std::optional<RegDocument> again = parseRegFile(written);
    if (!again || formatRegFile(*again) != written) {
        std::abort();
    }
    if (again->keys.size() != parsed->keys.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < parsed->keys.size(); ++i) {
        if (again->keys[i].name != parsed->keys[i].name ||
            again->keys[i].values != parsed->keys[i].values) {
            std::abort();
        }
    }
    return 0;
}
