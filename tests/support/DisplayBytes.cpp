/*
 * Builds the byte sequences the display is expected to receive and looks for them in a captured
 * stream. Text becomes one byte per cell first, is then laid out as centred lines, and those lines
 * make up the track and stop blocks that the search functions match byte for byte. The functions
 * keep no state, so each result depends on the arguments alone, except that the clock texts also
 * follow the local time zone.
 */
#include "support/DisplayBytes.h"

#include "display/DisplayCharset.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr int kColumns = 20;
constexpr int kMaxText = 19;
const QString kSeparator = QStringLiteral(" >>> ");

}  // namespace

namespace displayProtocol {

QByteArray cells(const QString& text) {
    return displayCells(text);
}

// The left padding is half the free columns, rounded down: 13 cells get (20 - 13) / 2 = 3 spaces,
// and an empty text gets 10. From 19 cells on there is no padding and the text is cut to 19.
QByteArray centred(const QString& text) {
    const QByteArray shown = cells(text);
    QByteArray line("\r");
    if (shown.size() < kMaxText) {
        line.append(QByteArray((kColumns - shown.size()) / 2, ' '));
    }
    return line + shown.left(kMaxText);
}

// Only the first " - " separates artist from title, so "A - B - C" gives "B - C"; a track without
// one gives an empty title.
QString titleOf(const QString& track) {
    return track.section(QStringLiteral(" - "), 1);
}

QByteArray nowPlaying(const QString& track) {
    const QString artist = track.section(QStringLiteral(" - "), 0, 0);
    return "\r\n" + centred(artist) + "\r\n" + centred(titleOf(track));
}

QByteArray stopBlock(bool extended) {
    return "\r\n" + centred(extended ? QStringLiteral("Radio STOPPED") : QString()) + "\r\n";
}

// Three copies keep the window full across the wrap: with one cell per character, a title of seven
// or more characters yields 19 cells from every position within one cycle.
QByteArray scrollWindow(const QString& title, int pos) {
    const QString endless = title + kSeparator + title + kSeparator + title;
    return cells(endless).mid(pos, kMaxText);
}

std::optional<QString> trackShown(const QByteArray& bytes, const QStringList& tracks) {
    std::optional<QString> first;
    qsizetype firstAt = -1;
    for (const QString& track : tracks) {
        const qsizetype at = bytes.indexOf(nowPlaying(track));
        // The earliest place in the stream wins, not the order of tracks; at equal places the
        // track listed first stays.
        if (at >= 0 && (firstAt < 0 || at < firstAt)) {
            first = track;
            firstAt = at;
        }
    }
    return first;
}

std::optional<QString> clockAfterStopBlock(const QByteArray& bytes, bool extended) {
    const QString block = QRegularExpression::escape(QString::fromLatin1(stopBlock(extended)));
    // The first CR is the tick's and the second opens the centred line; a clock of five cells is
    // padded by (20 - 5) / 2 = 7 spaces.
    const QRegularExpression pattern(QStringLiteral("(?:%1)+\\r\\r {7}(\\d\\d:\\d\\d)").arg(block));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

std::vector<int> scrollPositions(const QByteArray& bytes, const QString& title) {
    std::vector<int> positions;
    const QByteArray lines = "\r\n" + centred(title);
    const qsizetype start = bytes.indexOf(lines);
    if (start < 0) {
        return positions;
    }
    // Each tick rewrites the line with CR and a window; the next track's
    // lines begin with LF.
    const QByteArray rest = bytes.mid(start + lines.size());
    const qsizetype end = rest.indexOf('\n');
    // Positions repeat after the title and one separator: a title of 30 cells has 35 of them, 0 to
    // 34.
    const int cycle = static_cast<int>(cells(title).size() + kSeparator.size());
    for (const QByteArray& shown : rest.left(end < 0 ? rest.size() : end).split('\r')) {
        if (shown.size() != kMaxText) {
            continue;
        }
        int pos = 0;
        while (pos < cycle && scrollWindow(title, pos) != shown) {
            ++pos;
        }
        // Lines that fit no position each add their own -1; only equal positions in a row are
        // merged.
        if (pos == cycle) {
            positions.push_back(-1);
        } else if (positions.empty() || positions.back() != pos) {
            positions.push_back(pos);
        }
    }
    return positions;
}

std::string readable(const QByteArray& bytes) {
    constexpr qsizetype kShown = 3000;
    std::string out = bytes.size() > kShown ? "..." : "";
    for (const char c : bytes.right(kShown)) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            char hex[8];
            // Without the cast a negative char would be widened and print eight digits instead of
            // two.
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

QStringList clockTexts(qint64 from, qint64 to) {
    QStringList texts;
    // One minute is added at both ends, and steps of half a minute cannot jump over a minute.
    for (qint64 t = from - 60; t <= to + 60; t += 30) {
        const QString text = QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("hh:mm"));
        if (!texts.contains(text)) {
            texts << text;
        }
    }
    return texts;
}

}  // namespace displayProtocol
