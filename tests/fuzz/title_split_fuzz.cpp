// The split of a stream title into artist and title.
#include "playback/TextRoutines.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool isDash(QChar c) {
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

// Whether text holds a blank, dash, blank.
bool hasSeparator(QStringView text) {
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (isDash(text[i]) && text[i - 1] == u' ' && text[i + 1] == u' ') {
            return true;
        }
    }
    return false;
}

// Blanks, one hyphen-minus, blanks.
bool isBareHyphen(QStringView text) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != dash && text[i] != u' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte says how many of the following UTF-16 units are the artist.
    const QString text(reinterpret_cast<const QChar*>(data + 1),
                       static_cast<qsizetype>((size - 1) / 2));
    const qsizetype artistLength = std::min<qsizetype>(data[0] % 4 == 0 ? 0 : data[0], text.size());
    const QString givenArtist = text.left(artistLength);
    const QString givenTitle = text.mid(artistLength);
    QString artist = givenArtist;
    QString title = givenTitle;
    divideStrings(artist, title);
    if (!givenArtist.isEmpty() || (!hasSeparator(givenTitle) && !givenTitle.contains(u'-'))) {
        if (artist != givenArtist || title != givenTitle) {
            std::abort();
        }
        return 0;
    }
    // Artist, separator and title make the whole text again: nothing but the
    // separator goes.
    if (artist.size() + title.size() > givenTitle.size() || !givenTitle.startsWith(artist) ||
        !givenTitle.endsWith(title)) {
        std::abort();
    }
    const QStringView separator =
        QStringView(givenTitle)
            .mid(artist.size(), givenTitle.size() - artist.size() - title.size());
    if (hasSeparator(givenTitle)) {
        // The first blank, dash, blank, and nothing before it.
        if (separator.size() != 3 || !hasSeparator(separator) ||
            hasSeparator(QStringView(givenTitle).left(artist.size() + 2))) {
            std::abort();
        }
    } else if (!isBareHyphen(separator) || artist.contains(u'-') || artist.endsWith(u' ') ||
               title.startsWith(u' ')) {
        std::abort();
    }
    return 0;
}
