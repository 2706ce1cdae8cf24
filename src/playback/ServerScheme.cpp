/*
 * Judges addresses by their form alone and opens nothing; a path without a scheme, such as
 * "/music/a.pls", does not count as local.
 */
#include "playback/ServerScheme.h"

#include <QUrl>

namespace {

QString schemeOf(const QString& address) {
    return QUrl(address.trimmed(), QUrl::TolerantMode).scheme().toLower();
}

}  // namespace

bool isLocalPlaylist(const QString& playlistAddress) {
    return schemeOf(playlistAddress) == u"file";
}

bool isPlayableServer(const QString& server, bool fromLocalPlaylist) {
    const QUrl url(server, QUrl::TolerantMode);
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    return fromLocalPlaylist && scheme == u"file";
}
