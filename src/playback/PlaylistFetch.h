#pragma once

#include <QString>

class Downloader;

// Downloads url into a temporary file beside path and renames it over path
// only when the download succeeded, so a failed download never leaves a
// partial file behind nor replaces the playlist of an earlier request.
bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path);
