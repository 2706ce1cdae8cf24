#pragma once

#include "playback/Downloader.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <functional>

// Serves playlists from memory: a URL with a body "downloads" it, any other
// URL fails. Records every request.
class FakeDownloader : public Downloader {
public:
    bool download(const QString& url, const QString& path) override {
        requests.push_back(url);
        if (onDownload) {
            onDownload(url);
        }
        if (!bodies.contains(url)) {
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        file.write(bodies.value(url));
        return true;
    }

    QMap<QString, QByteArray> bodies;
    QStringList requests;
    // Runs at every request, before the answer.
    std::function<void(const QString& url)> onDownload;
};
