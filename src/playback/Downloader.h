#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// What the server said about its answer before the body.
struct ResponseHead {
    QByteArray contentType;   // as sent, parameters included; empty when none came
    bool icyHeaders = false;  // any header whose name begins with "icy-"
};

// Asked once the head of the final answer has come, and again as the first
// body bytes come in (firstBytes holds all of them so far, a few at least
// when the answer is long enough). True says the answer is a stream: the
// download stops at once and nothing more is read.
using StreamDecision = std::function<bool(const ResponseHead& head, QByteArrayView firstBytes)>;

struct DownloadResult {
    enum class Outcome {
        Failed,
        Complete,  // the whole body is in the file
        Stream,    // stopped by the decision; the file holds the bytes read so far
    };
    Outcome outcome = Outcome::Failed;
    ResponseHead head;
    QString finalUrl;        // where the answer came from, after redirects
    QString failure;         // why it failed, in one sentence (see failureInWords())
    QString detail;          // the same in the network library's words; may be empty
    bool cancelled = false;  // failed because cancel() was called
};

// Fetches a URL into a local file, synchronously. A downloader may be used
// from any one thread at a time.
class Downloader {
public:
    virtual ~Downloader() = default;
    // Writes the body of url to the file at path and tells what the answer
    // was; decide (when set) can stop it as soon as the answer shows to be a
    // stream. On failure the file's contents are not promised.
    virtual DownloadResult fetch(const QString& url, const QString& path,
                                 const StreamDecision& decide) = 0;
    // Any thread: the download running now ends as soon as it can, failed
    // and cancelled, and so does every later one until allowDownloads().
    virtual void cancel() {}
    // Lets downloads run again after cancel(); called before one starts.
    virtual void allowDownloads() {}
};
