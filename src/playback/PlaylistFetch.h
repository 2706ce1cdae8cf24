#pragma once

#include <QString>

class Downloader;

// Downloads url into a temporary file beside path and renames it over path
// only when the download succeeded, so a failed download never leaves a
// partial file behind nor replaces the playlist of an earlier request. Where
// the file system allows, the temporary file has no name until the download
// is complete, so even a killed process leaves nothing behind. Temporary
// files of an earlier fetch that was killed are removed first.
bool fetchPlaylist(Downloader& downloader, const QString& url, const QString& path);
