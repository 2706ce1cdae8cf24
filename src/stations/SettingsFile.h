#pragma once

#include <QByteArray>
#include <QString>

// The settings file: six lines holding the station to resume (the one
// playing at quit, else the selected one), whether the player was playing at
// quit, and the four options. Each line reads as true
// only when it is exactly its word for true; any other text, or a missing
// line, is false.
inline const QString kSettingsFileName = QStringLiteral("Settings.settings");

struct SavedSettings {
    // Raw as read: may be -1, below -1 or past the last station.
    int selectedIndex = 0;
    bool playing = false;
    bool showBalloons = false;
    bool startMinimized = false;
    bool extendedStop = false;
    bool dateWithTime = false;

    bool operator==(const SavedSettings&) const = default;
};

QByteArray encodeSettings(const SavedSettings& settings);
SavedSettings decodeSettings(const QByteArray& bytes);
