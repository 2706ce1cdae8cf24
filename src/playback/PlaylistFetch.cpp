#include "playback/PlaylistFetch.h"

#include "playback/Downloader.h"
#include "playback/PlaylistServers.h"
#include "playback/ServerScheme.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// Runs download into a scratch file beside path and moves that over path
// only when the whole body came.
DownloadResult fetchBeside(const QString& path,
                           const std::function<DownloadResult(const QString&)>& download) {
    const QFileInfo target(path);
    QTemporaryFile scratch(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        DownloadResult failed;
        failed.failure =
            QStringLiteral("The playlist could not be saved: %1").arg(scratch.errorString());
        return failed;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();
    DownloadResult result = download(scratchPath);
    if (result.outcome != DownloadResult::Outcome::Complete) {
        return result;
    }
    // rename(2) replaces an existing target in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(scratchPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        result.outcome = DownloadResult::Outcome::Failed;
        result.failure = QStringLiteral("The playlist could not be saved as %1.").arg(path);
        return result;
    }
    scratch.setAutoRemove(false);
    return result;
}

}  // namespace

bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path) {
    const DownloadResult result = fetchBeside(path, [&](const QString& scratch) {
        DownloadResult answer;
        answer.outcome = downloader.download(url, scratch) ? DownloadResult::Outcome::Complete
                                                           : DownloadResult::Outcome::Failed;
        return answer;
    });
    return result.outcome == DownloadResult::Outcome::Complete;
}

ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path) {
    const StreamDecision isStream = [](const ResponseHead& head, QByteArrayView firstBytes) {
        return isStreamResponse(head.contentType, head.icyHeaders, firstBytes);
    };
    const DownloadResult result = fetchBeside(
        path, [&](const QString& scratch) { return downloader.fetch(url, scratch, isStream); });
    ResolvedAddress resolved;
    if (result.outcome == DownloadResult::Outcome::Failed) {
        resolved.failure = result.failure;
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
