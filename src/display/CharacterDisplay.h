#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

// The 20-column, 4-line character display as the line protocol drives it:
// each byte is one cell, CR returns to the first column, LF moves to the next
// line and scrolls the lines up at the bottom. There is no clear and no cursor
// addressing, so a cell keeps its byte until it is overwritten; bytes past the
// 20th column are lost. Starts blank, with the cursor at the top left. A plain
// value, used from one thread.
class CharacterDisplay {
public:
    static constexpr int kColumns = 20;
    static constexpr int kLines = 4;

    void feed(std::uint8_t byte);
    void feed(QByteArrayView bytes);

    // The 20 bytes of a line, 0 being the top one.
    QByteArray line(int row) const;
    int row() const { return m_row; }
    int column() const { return m_column; }

    // A line's cells as the terminal viewer shows them: Latin-1, with the
    // control bytes (below 0x20 and 0x7F to 0x9F) as a middle dot.
    static QString viewText(QByteArrayView cells);

    friend bool operator==(const CharacterDisplay&, const CharacterDisplay&) = default;

private:
    using Line = std::array<std::uint8_t, kColumns>;
    static constexpr std::uint8_t kBlank = 0x20;
    static Line blankLine();

    std::array<Line, kLines> m_cells{blankLine(), blankLine(), blankLine(), blankLine()};
    int m_row = 0;
    int m_column = 0;
};
