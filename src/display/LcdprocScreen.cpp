/*
 * Builds the command text that mirrors the display's lines onto string widgets on the server.
 * setPanel picks the window of the display to show and forgets what was sent. registration has to
 * reach the server before the first changes, because widget_set names the widgets it adds. changes
 * records each text as sent while building the command, so the caller must deliver the result or
 * call setPanel to have the lines sent again.
 */
#include "display/LcdprocScreen.h"

#include "display/LcdprocProtocol.h"

#include <algorithm>

namespace {

constexpr char kScreen[] = "orvanta";

QByteArray widgetId(int shownRow) {
    return QByteArray("l") + QByteArray::number(shownRow + 1);
}

}  // namespace

LcdprocScreen::LcdprocScreen() {
    setPanel(CharacterDisplay::kColumns, CharacterDisplay::kLines);
}

void LcdprocScreen::setPanel(int width, int height) {
    constexpr int kColumns = CharacterDisplay::kColumns;
    constexpr int kLines = CharacterDisplay::kLines;
    // With 20 columns, a panel 16 wide shows 16 of them from column 2 at x 1, while one 40 wide
    // shows all 20 at x 11. The clamp keeps at least one column even for a reported size of zero.
    m_view.columns = std::clamp(width, 1, kColumns);
    m_view.firstColumn = (kColumns - m_view.columns) / 2;
    m_view.x = 1 + std::max(0, (width - kColumns) / 2);
    m_view.rows = std::clamp(height, 1, kLines);
    m_view.firstRow = kLines - m_view.rows;
    m_view.y = 1;
    // An empty optional differs from every text, even an empty one, so the next changes call sends
    // each shown row.
    m_sent.fill(std::nullopt);
}

QByteArray LcdprocScreen::registration() const {
    QByteArray commands = QByteArray("client_set -name Orvanta\nscreen_add ") + kScreen +
                          "\nscreen_set " + kScreen + " -heartbeat off -priority foreground\n";
    for (int i = 0; i < m_view.rows; ++i) {
        commands += QByteArray("widget_add ") + kScreen + ' ' + widgetId(i) + " string\n";
    }
    return commands;
}

QByteArray LcdprocScreen::shownText(const CharacterDisplay& display, int shownRow) const {
    return display.line(m_view.firstRow + shownRow).mid(m_view.firstColumn, m_view.columns);
}

bool LcdprocScreen::hasChanges(const CharacterDisplay& display) const {
    for (int i = 0; i < m_view.rows; ++i) {
        if (m_sent[static_cast<std::size_t>(i)] != shownText(display, i)) {
            return true;
        }
    }
    return false;
}

QByteArray LcdprocScreen::changes(const CharacterDisplay& display) {
    QByteArray commands;
    for (int i = 0; i < m_view.rows; ++i) {
        const QByteArray text = shownText(display, i);
        std::optional<QByteArray>& sent = m_sent[static_cast<std::size_t>(i)];
        if (sent == text) {
            continue;
        }
        commands += QByteArray("widget_set ") + kScreen + ' ' + widgetId(i) + ' ' +
                    QByteArray::number(m_view.x) + ' ' + QByteArray::number(m_view.y + i) + ' ' +
                    lcdprocQuoted(text) + '\n';
        sent = text;
    }
    return commands;
}

QByteArray LcdprocScreen::removal() const {
    return QByteArray("screen_del ") + kScreen + '\n';
}
