#pragma once

#include "display/CharacterDisplay.h"

#include <QByteArray>

#include <array>
#include <optional>

// The one screen the display output keeps on the LCDproc server: which part
// of the 20x4 display a panel of the reported size shows, the commands that
// register the screen, and the widget updates for the lines whose shown text
// changed since they were last sent. A shorter panel shows the bottom lines,
// where the artist and the title (or the clock) are; a narrower one the middle
// columns, so centred text stays centred. Free of sockets; a plain value used
// from one thread. Every command is one line and earns one reply.
class LcdprocScreen {
public:
    struct Viewport {
        int firstRow = 0;  // of the display
        int rows = CharacterDisplay::kLines;
        int firstColumn = 0;
        int columns = CharacterDisplay::kColumns;
        int x = 1;  // where the first shown column lands on the panel
        int y = 1;
    };

    LcdprocScreen();
    // The size from the server's connect reply; everything counts as unsent.
    void setPanel(int width, int height);
    const Viewport& viewport() const { return m_view; }

    // The client, the screen (heartbeat off, foreground) and one string
    // widget per shown line.
    QByteArray registration() const;
    // widget_set for each shown line that differs from what was last sent.
    QByteArray changes(const CharacterDisplay& display);
    bool hasChanges(const CharacterDisplay& display) const;
    QByteArray removal() const;
    // The text of one shown line, as the panel gets it (before quoting).
    QByteArray shownText(const CharacterDisplay& display, int shownRow) const;

private:
    Viewport m_view;
    std::array<std::optional<QByteArray>, CharacterDisplay::kLines> m_sent;
};
