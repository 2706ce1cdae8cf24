/*
 * Interprets a byte stream as cursor movement and cell contents: feed() changes m_cells, m_row and
 * m_column, while line() copies a row out and viewText() makes such a copy readable. The cursor
 * stays where the last byte left it, so the result does not depend on how the stream is split into
 * calls.
 */
#include "display/CharacterDisplay.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

}  // namespace

CharacterDisplay::Line CharacterDisplay::blankLine() {
    Line line{};
    line.fill(kBlank);
    return line;
}

void CharacterDisplay::feed(std::uint8_t byte) {
    if (byte == kCr) {
        m_column = 0;
    } else if (byte == kLf) {
        if (m_row == kLines - 1) {
            // Rows 1 to 3 move to 0 to 2; the cursor stays on the bottom row, in its column.
            std::move(m_cells.begin() + 1, m_cells.end(), m_cells.begin());
            m_cells.back() = blankLine();
        } else {
            ++m_row;
        }
    } else {
        if (m_column < kColumns) {
            m_cells[static_cast<std::size_t>(m_row)][static_cast<std::size_t>(m_column)] = byte;
        }
        // The column stops at 20, one past the last cell, until a CR.
        m_column = std::min(m_column + 1, kColumns);
    }
}

void CharacterDisplay::feed(QByteArrayView bytes) {
    for (const char byte : bytes) {
        feed(static_cast<std::uint8_t>(byte));
    }
}

QByteArray CharacterDisplay::line(int row) const {
    if (row < 0 || row >= kLines) {
        return {};
    }
    const Line& cells = m_cells[static_cast<std::size_t>(row)];
    return QByteArray(reinterpret_cast<const char*>(cells.data()), kColumns);
}

QString CharacterDisplay::viewText(QByteArrayView cells) {
    QString text;
    text.reserve(cells.size());
    for (const char cell : cells) {
        const auto byte = static_cast<std::uint8_t>(cell);
        const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
        text.append(QChar(control ? u'\u00b7' : static_cast<char16_t>(byte)));
    }
    return text;
}
