/*
 * Pure helpers turn the radio's state into display texts and work out window positions from
 * rectangles alone, without touching a widget. An empty text stands for a state with nothing to
 * show.
 */
#include "ui/WindowTexts.h"

#include <algorithm>

namespace {
// A strip of the title bar this high and wide must be on screen to move the window.
constexpr int kHoldHeight = 24;
constexpr int kHoldWidth = 100;
}  // namespace

QString windowTitle(const QString& station) {
    const QString program = QStringLiteral("Orvanta");
    return station.isEmpty() ? program : station + QStringLiteral(" \u2013 ") + program;
}

QString recordingText(std::optional<std::chrono::milliseconds> elapsed) {
    if (!elapsed) {
        return {};
    }
    // Division drops the part second, and a negative time counts as 0. Thus 65 s reads 1:05, while
    // 3725 s has an hour, so its minutes are padded: 1:02:05.
    const long long seconds = std::max<long long>(0, elapsed->count() / 1000);
    const long long hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(hours > 0 ? (seconds / 60) % 60 : seconds / 60,
                                               hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString time =
        hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
    return QStringLiteral("\u25cf REC %1").arg(time);
}

QString sleepText(int minutesLeft) {
    return minutesLeft <= 0 ? QString() : QStringLiteral("Sleep in %1 min").arg(minutesLeft);
}

QPoint besidePosition(const QRect& mainFrame, const QSize& size, const QRect& screen) {
    // QRect::right() is left + width - 1, hence each + 1. On a screen 0 to 1919 wide, a frame from
    // 1000 to 1799 puts a 300 wide window at 700, since 1800 + 300 exceeds 1920.
    int x = mainFrame.right() + 1;
    if (x + size.width() > screen.right() + 1) {
        x = mainFrame.left() - size.width() >= screen.left() ? mainFrame.left() - size.width()
                                                             : screen.right() + 1 - size.width();
    }
    x = std::max(x, screen.left());
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires,
    // when the window is taller than the screen.
    const int y = std::clamp(mainFrame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

QRect restoredPlace(const QRect& kept, const QSize& smallest, const QRect& screen) {
    if (!kept.isEmpty()) {
        const QRect place(kept.topLeft(), kept.size().expandedTo(smallest));
        const QRect hold(place.left(), place.top(), place.width(), kHoldHeight);
        const QRect seen = hold.intersected(screen);
        // The strip must be visible in full height; a place narrower than kHoldWidth must be
        // visible in full width.
        if (seen.height() >= kHoldHeight && seen.width() >= std::min(kHoldWidth, place.width())) {
            return place;
        }
    }
    QRect centred(QPoint(), smallest);
    centred.moveCenter(screen.center());
    return centred;
}
