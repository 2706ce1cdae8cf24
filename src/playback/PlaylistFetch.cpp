#include "playback/PlaylistFetch.h"

#include "common/AtomicFile.h"
#include "playback/Downloader.h"
#include "playback/PlaylistServers.h"
#include "playback/ServerScheme.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <functional>

namespace {

// Runs download into a file beside path that takes path's place only when
// the whole body came.
DownloadResult fetchBeside(const QString& path,
                           const std::function<DownloadResult(const QString&)>& download) {
    const QFileInfo target(path);
    removeStaleScratchFiles(path);
    AtomicFile file(path, S_IRUSR | S_IWUSR);
    if (!file.open()) {
        DownloadResult failed;
        failed.failure =
            QStringLiteral("The playlist could not be saved: %1").arg(file.errorString());
        return failed;
    }
    DownloadResult result = download(file.writePath());
    if (result.outcome != DownloadResult::Outcome::Complete) {
        return result;
    }
    if (!file.commit()) {
        result.outcome = DownloadResult::Outcome::Failed;
        result.failure =
            QStringLiteral("The playlist could not be saved as %1.").arg(target.absoluteFilePath());
    }
    return result;
}

}  // namespace

ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path) {
    const StreamDecision isStream = [](const ResponseHead& head, QByteArrayView firstBytes) {
        return isStreamResponse(head.contentType, head.icyHeaders, firstBytes);
    };
    const DownloadResult result = fetchBeside(
        path, [&](const QString& scratch) { return downloader.fetch(url, scratch, isStream); });
    ResolvedAddress resolved;
    if (result.outcome == DownloadResult::Outcome::Failed) {
        resolved.failure = result.failure;
        resolved.failureDetail = result.detail;
        resolved.cancelled = result.cancelled;
        return resolved;
    }
    QByteArray body;
    if (result.outcome == DownloadResult::Outcome::Stream) {
        resolved.kind = AddressKind::Stream;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            resolved.failure = file.errorString();
            return resolved;
        }
        body = file.readAll();
        resolved.kind = classifyAddress(result.head.contentType, result.head.icyHeaders, body);
        if (resolved.kind == AddressKind::Pls && isWebPage(result.head.contentType, body)) {
            resolved.failure = QStringLiteral(
                "The address is a web page, not a stream or a "
                "playlist.");
            return resolved;
        }
    }
    resolved.ok = true;
    resolved.servers =
        playlistServers(resolved.kind, url, body, result.head.contentType, QUrl(result.finalUrl));
    const bool local = isLocalPlaylist(url);
    for (const QString& server : resolved.servers) {
        resolved.playable.append(isPlayableServer(server, local));
    }
    return resolved;
}
