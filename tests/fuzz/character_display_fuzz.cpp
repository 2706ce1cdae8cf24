// The display model and the LCDproc screen over any byte stream: every line
// stays 20 cells, and no widget command can hold a line feed or an unescaped
// quote.
#include "display/CharacterDisplay.h"
#include "display/LcdprocScreen.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    CharacterDisplay display;
    LcdprocScreen screen;
    screen.setPanel(data[0] % 48, data[1] % 8);
    display.feed(
        QByteArrayView(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2)));
    for (int row = 0; row < CharacterDisplay::kLines; ++row) {
        if (display.line(row).size() != CharacterDisplay::kColumns ||
            CharacterDisplay::viewText(display.line(row)).size() != CharacterDisplay::kColumns) {
            std::abort();
        }
    }
    const QByteArray commands = screen.changes(display);
    for (const QByteArray& command : commands.split('\n')) {
        if (command.isEmpty()) {
            continue;
        }
        // The text is the last argument: one quoted string, nothing after it.
        const qsizetype open = command.indexOf('"');
        if (open < 0 || !command.endsWith('"')) {
            std::abort();
        }
        for (qsizetype i = open + 1; i < command.size() - 1; ++i) {
            if (command[i] == '\\') {
                ++i;
            } else if (command[i] == '"' || static_cast<unsigned char>(command[i]) < 0x20) {
                std::abort();
            }
        }
    }
    if (commands.count('\n') > CharacterDisplay::kLines) {
        std::abort();
    }
    return 0;
}
