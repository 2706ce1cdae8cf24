// orvanta-display-lines: the display model for scripts/display-view, so the
// terminal view follows the same rules as the LCDproc output. It reads
// records of "<length>\n<bytes>" from standard input; after each it writes
// the display's four lines in UTF-8, control cells shown as a middle dot.
#include "display/CharacterDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main() {
    CharacterDisplay display;
    std::vector<char> buffer;
    for (;;) {
        long length = 0;
        const int read = std::scanf("%ld", &length);
        if (read == EOF) {
            return 0;
        }
        if (read != 1 || length < 0 || length > 1 << 20 || std::getchar() != '\n') {
            std::fputs("orvanta-display-lines: malformed record\n", stderr);
            return 2;
        }
        buffer.resize(static_cast<std::size_t>(length));
        if (std::fread(buffer.data(), 1, buffer.size(), stdin) != buffer.size()) {
            return 2;
        }
        display.feed(QByteArrayView(buffer.data(), static_cast<qsizetype>(buffer.size())));
        for (int row = 0; row < CharacterDisplay::kLines; ++row) {
            const QByteArray text = CharacterDisplay::viewText(display.line(row)).toUtf8();
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    }
}
