#include "playback/PlaylistFetch.h"

#include "playback/Downloader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path) {
    const QFileInfo target(path);
    QTemporaryFile scratch(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        return false;
    }
    const QString scratchPath = scratch.fileName();
    scratch.close();
    if (!downloader.download(url, scratchPath)) {
        return false;
    }
    // rename(2) replaces an existing target in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(scratchPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        return false;
    }
    scratch.setAutoRemove(false);
    return true;
}
