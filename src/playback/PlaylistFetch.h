#pragma once

#include "playback/AddressKind.h"

#include <QList>
#include <QString>
#include <QStringList>

class Downloader;

// What an address gives: its servers, in list order, refused ones included.
struct ResolvedAddress {
    bool ok = false;
    QString failure;         // why not, in words, when !ok
    QString failureDetail;   // the same as the downloader met it, when it has such words
    bool cancelled = false;  // !ok because the download was cancelled
    AddressKind kind = AddressKind::Pls;
    QStringList servers;
    QList<bool> playable;  // per server: whether it may be handed to the player
};

// Downloads url into a temporary file beside path, but stops as soon as the
// answer is a stream (which then is its own only server, and path stays as it
// was). A playlist replaces path only when the whole of it came, so a failed
// download never leaves a partial file behind nor replaces the playlist of an
// earlier request; where the file system allows, the temporary file has no
// name until the download is complete, so even a killed process leaves nothing
// behind, and temporary files of an earlier fetch that was killed are removed
// first. The playlist is read by its kind, relative entries against the
// address it finally came from. Touches no widget: it may run on a worker
// thread.
ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path);
