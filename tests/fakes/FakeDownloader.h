#pragma once

#include "playback/Downloader.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>

// Serves answers from memory: a URL with a body "downloads" it, any other
// URL fails. A URL may also be given a head (content type, icy- headers) and
// a final address, as after redirects. Records every request.
class FakeDownloader : public Downloader {
public:
    DownloadResult fetch(const QString& url, const QString& path,
                         const StreamDecision& decide) override {
        requests.push_back(url);
        if (onDownload) {
            onDownload(url);
        }
        DownloadResult result;
        if (cancelled) {
            result.failure = QStringLiteral("cancelled");
            result.cancelled = true;
            return result;
        }
        result.finalUrl = finalUrls.value(url, url);
        result.head = heads.value(url);
        if (!bodies.contains(url)) {
            result.failure = failures.value(url, QStringLiteral("HTTP status 404 Not Found"));
            return result;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result.failure = file.errorString();
            return result;
        }
        const QByteArray body = bodies.value(url);
        file.write(body);
        const bool stream =
            decide && (decide(result.head, {}) ||
                       decide(result.head, body.first(std::min<qsizetype>(body.size(), 16))));
        result.outcome =
            stream ? DownloadResult::Outcome::Stream : DownloadResult::Outcome::Complete;
        return result;
    }

    void cancel() override { cancelled = true; }
    void allowDownloads() override { cancelled = false; }

    QMap<QString, QByteArray> bodies;
    QMap<QString, ResponseHead> heads;
    QMap<QString, QString> finalUrls;
    QMap<QString, QString> failures;  // the reason of a URL without a body
    QStringList requests;
    // Runs at every request, before the answer; on the download's thread.
    std::function<void(const QString& url)> onDownload;
    // Set by cancel(): the download in flight (onDownload may watch it) and
    // every later one fail as cancelled.
    std::atomic<bool> cancelled = false;
};
