#pragma once

#include <QLatin1String>
#include <QString>

// The artist and title a stream has sent, looked up by the attribute names
// that MediaItem::getItemInfo() takes.
struct StreamTags {
    QString artist;
    QString title;

    // "Artist" or "Title"; any other name gives an empty string.
    QString attribute(const QString& name) const {
        if (name == QLatin1String("Artist")) {
            return artist;
        }
        if (name == QLatin1String("Title")) {
            return title;
        }
        return {};
    }
};
