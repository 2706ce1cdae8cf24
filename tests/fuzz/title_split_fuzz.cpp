// The split of a stream title into artist and title.
#include "playback/TextRoutines.h"

#include <algorithm>
#include <cstdlib>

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
    if (!givenArtist.isEmpty() || !givenTitle.contains(QLatin1Char('-'))) {
        if (artist != givenArtist || title != givenTitle) {
            std::abort();
        }
        return 0;
    }
    // Split at the first dash: at most the dash and one character either side go.
    const qsizetype dash = givenTitle.indexOf(QLatin1Char('-'));
    if (!givenTitle.startsWith(artist) || !givenTitle.endsWith(title) ||
        artist.size() + title.size() < givenTitle.size() - 3 || artist.size() > dash) {
        std::abort();
    }
    return 0;
}
