#pragma once

#include <QString>

// Fetches a URL into a local file, synchronously.
class Downloader {
public:
    virtual ~Downloader() = default;
    // Writes the body of url to the file at path. Returns false, and leaves no
    // promise about the file's contents, when the download failed.
    virtual bool download(const QString& url, const QString& path) = 0;
};
