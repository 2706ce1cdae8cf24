/*
 * Translates between the program and the directory's JSON interface: queries become request paths,
 * and an answer becomes a page of stations. The small readers at the top turn a missing or
 * mistyped field into an empty text, 0 or false, so one bad field does not cost the whole answer.
 * Nothing here keeps state or does network work, so the functions can run on worker threads.
 */
#include "directory/DirectoryStation.h"

#include "common/ControlText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QUrl>

namespace {

QString text(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? controlsToSpaces(value.toString()).trimmed() : QString();
}

// Fractions are cut off, so 127.9 gives 127, while -1 and 1e9 both give 0. The bounds keep the
// cast to int defined, which it is not for a double beyond int's range.
int number(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        return 0;
    }
    const double n = value.toDouble();
    return n >= 0 && n < 1e9 ? static_cast<int>(n) : 0;
}

// Takes either a JSON boolean or a number, so true and 1 both count as set; the text "1" does not.
bool flag(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : value.isDouble() && value.toDouble() != 0;
}

// Appends one parameter, with "?" before the first and "&" before later ones: name " jazz fm "
// gives "?name=jazz%20fm". Encoding the value keeps a "&" or "#" typed by the user from ending it
// early.
void addParameter(QString& path, const char* key, const QString& value) {
    if (value.trimmed().isEmpty()) {
        return;
    }
    path += path.contains(u'?') ? u'&' : u'?';
    path += QLatin1StringView(key) + u'=' +
            QString::fromLatin1(QUrl::toPercentEncoding(value.trimmed()));
}

}  // namespace

QString directorySearchPath(const DirectoryQuery& query) {
    QString path = QStringLiteral("/json/stations/search");
    addParameter(path, "name", query.name);
    addParameter(path, "tag", query.tag);
    addParameter(path, "countrycode", query.countryCode);
    addParameter(path, "language", query.language);
    addParameter(path, "codec", query.codec);
    if (query.bitrateMin > 0) {
        addParameter(path, "bitrateMin", QString::number(query.bitrateMin));
    }
    addParameter(path, "hidebroken", QStringLiteral("true"));
    addParameter(path, "order", QStringLiteral("votes"));
    addParameter(path, "reverse", QStringLiteral("true"));
    addParameter(path, "limit", QString::number(kDirectoryPageSize));
    addParameter(path, "offset", QString::number(std::max(query.offset, 0)));
    return path;
}

QString directoryClickPath(const QString& uuid) {
    return QStringLiteral("/json/url/") + QString::fromLatin1(QUrl::toPercentEncoding(uuid));
}

DirectoryPage parseDirectoryStations(const QByteArray& json) {
    DirectoryPage page;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        page.error = QStringLiteral("The directory's answer could not be read.");
        return page;
    }
    QSet<QString> uuids;
    QSet<QString> addresses;
    const QJsonArray entries = document.array();
    // Counted before any entry is skipped, so that a full page with duplicates is still seen as
    // full.
    page.served = static_cast<int>(entries.size());
    for (const QJsonValue& value : entries) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject object = value.toObject();
        DirectoryStation station;
        station.uuid = text(object, QLatin1StringView("stationuuid"));
        station.address = text(object, QLatin1StringView("url_resolved"));
        if (station.address.isEmpty()) {
            station.address = text(object, QLatin1StringView("url"));
        }
        // An empty id is no duplicate, so several stations without one can all stay as long as
        // their addresses differ.
        if (station.address.isEmpty() || addresses.contains(station.address) ||
            (!station.uuid.isEmpty() && uuids.contains(station.uuid))) {
            continue;
        }
        station.name = safeText(text(object, QLatin1StringView("name")));
        // Tested after cleaning, so a name that ends up blank also falls back to the address.
        if (station.name.isEmpty()) {
            station.name = station.address;
        }
        station.codec = text(object, QLatin1StringView("codec"));
        station.bitrate = number(object, QLatin1StringView("bitrate"));
        station.countryCode = text(object, QLatin1StringView("countrycode"));
        station.language = text(object, QLatin1StringView("language"));
        station.tags = text(object, QLatin1StringView("tags"));
        station.votes = number(object, QLatin1StringView("votes"));
        station.hls = flag(object, QLatin1StringView("hls"));
        station.favicon = text(object, QLatin1StringView("favicon"));
        uuids.insert(station.uuid);
        addresses.insert(station.address);
        page.stations.push_back(std::move(station));
    }
    return page;
}
