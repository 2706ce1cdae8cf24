/*
 * Station lists become playlist bytes and playlist bytes become station lists. On the way out the
 * file name alone picks the format, the text is built in memory and the finished bytes go to an
 * atomic save. On the way in the suffix, or failing that the leading bytes, picks a parser, and
 * the merge step then cleans its entries and drops those already known. The functions share no
 * state, so each call depends only on its arguments.
 */
#include "directory/StationFiles.h"

#include "common/ControlText.h"
#include "playback/M3uParser.h"
#include "playback/PlsParser.h"
#include "playback/XspfParser.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QXmlStreamWriter>

PlaylistFormat playlistFormatOf(const QString& fileName) {
    // suffix() is the part after the last dot, so "a.b.PLS" is PLS, while "a.pls.bak" and a name
    // without a dot fall through to M3U.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"pls") {
        return PlaylistFormat::Pls;
    }
    if (suffix == u"xspf") {
        return PlaylistFormat::Xspf;
    }
    return PlaylistFormat::M3u;
}

namespace {

// The writer escapes markup such as "&" itself, but XML 1.0 forbids most control characters even
// when escaped, hence the replacement by spaces.
QByteArray encodeXspf(const Stations& stations) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // Must come while the playlist start tag is still open, so that the declaration lands on that
    // element and covers the tracks.
    xml.writeDefaultNamespace(QStringLiteral("http://xspf.org/ns/0/"));
    xml.writeStartElement(QStringLiteral("trackList"));
    for (const Station& station : stations) {
        xml.writeStartElement(QStringLiteral("track"));
        xml.writeTextElement(QStringLiteral("location"), controlsToSpaces(station.address));
        xml.writeTextElement(QStringLiteral("title"), controlsToSpaces(station.name));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace

QByteArray encodeStationPlaylist(const Stations& stations, PlaylistFormat format) {
    if (format == PlaylistFormat::Xspf) {
        return encodeXspf(stations);
    }
    QString text;
    if (format == PlaylistFormat::Pls) {
        text = QStringLiteral("[playlist]\n");
        int number = 0;
        for (const Station& station : stations) {
            const QString n = QString::number(++number);
            // One arg() call with all three values replaces them in a single pass, so a "%20" in
            // an address or a "%1" in a name is kept as text. Chained calls would substitute into
            // it. Numbering starts at 1: File1, Title1, Length1.
            text += QStringLiteral("File%1=%2\nTitle%1=%3\nLength%1=-1\n")
                        .arg(n, controlsToSpaces(station.address), controlsToSpaces(station.name));
        }
        text += QStringLiteral("NumberOfEntries=%1\nVersion=2\n").arg(stations.size());
    } else {
        text = QStringLiteral("#EXTM3U\n");
        for (const Station& station : stations) {
            // A line feed left in a name would split the #EXTINF line and make its tail look like
            // an entry.
            text += QStringLiteral("#EXTINF:-1,") + controlsToSpaces(station.name) + u'\n' +
                    controlsToSpaces(station.address) + u'\n';
        }
    }
    return text.toUtf8();
}

QList<PlaylistEntry> decodeStationPlaylist(const QByteArray& bytes, const QString& fileName) {
    const QUrl base = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // first() needs a length within the array, hence the min for short files. Trimming lets the
    // header match after leading blank lines.
    const QByteArray start = bytes.first(std::min<qsizetype>(bytes.size(), 512)).trimmed();
    // A known suffix beats the content: "a.m3u" starting with "[playlist]" is still read as M3U,
    // but "a.txt" with that start is PLS.
    const bool pls = suffix == u"pls" || (suffix != u"xspf" && !suffix.startsWith(u"m3u") &&
                                          start.toLower().startsWith("[playlist]"));
    // Searched for anywhere in the leading bytes, since an XML declaration may stand before the
    // root element.
    const bool xspf = suffix == u"xspf" || (suffix != u"pls" && !suffix.startsWith(u"m3u") &&
                                            start.contains("<playlist"));
    if (pls) {
        return parsePlsEntries(bytes);
    }
    if (xspf) {
        return parseXspfEntries(bytes, base);
    }
    return parseM3uEntries(bytes, suffix == u"m3u8" ? "application/vnd.apple.mpegurl" : "", base);
}

SaveResult exportStations(const QString& path, const Stations& stations) {
    return saveFileAtomically(path, encodeStationPlaylist(stations, playlistFormatOf(path)));
}

StationImport mergeImported(const Stations& existing, const QList<PlaylistEntry>& entries) {
    StationImport result;
    QSet<QString> addresses;
    for (const Station& station : existing) {
        addresses.insert(station.address);
    }
    for (const PlaylistEntry& entry : entries) {
        // Cleaned before the test, so the address compared is the one stored, and an address of
        // tabs alone counts as empty.
        const QString address = controlsToSpaces(entry.address).trimmed();
        if (address.isEmpty() || addresses.contains(address)) {
            ++result.skipped;
            continue;
        }
        QString name = safeText(entry.title).trimmed();
        if (name.isEmpty()) {
            name = address;
        }
        // Accepted addresses join the set, so repeats within the file are caught too: with A in
        // the list, the entries A, B, B add B once and skip two.
        addresses.insert(address);
        result.added.push_back({name, address});
    }
    return result;
}
