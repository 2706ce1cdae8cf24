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
    QStringList titles;    // per server: the title the playlist gives it, or empty
    // No server came because the body is no readable playlist of its kind
    // (compressed, broken XML, text of no known form), not because it names none.
    bool unreadable = false;
    // Why the playlist could not be kept in its file and was read from
    // memory instead; empty when it was kept or no file was asked for.
    QString notKept;
};

// How many levels of ASX entry references are followed, and how many
// downloads they may take in all.
inline constexpr int kMaxAsxReferenceDepth = 3;
inline constexpr int kMaxAsxReferenceFetches = 16;

// Downloads url into memory, but stops as soon as the answer is a stream
// (which then is its own only server, at the address it finally came from
// after redirects, and path stays as it was). A complete playlist then
// replaces path in one step, so a failed download never leaves a partial
// file behind nor replaces the playlist of an earlier request, and temporary
// files of an earlier save that was killed are removed first. When path
// cannot be written (a read-only directory, a full disk), the playlist is
// still read; notKept says why. An empty path touches no file at all.
// The playlist is read by its kind, relative entries against the address it
// finally came from; the entry references of an ASX playlist are downloaded
// in turn, within the downloader's bounds each, and stand in place of their
// entries. Touches no widget: it may run on a worker thread.
ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path);

// Why a resolved address gives nothing to play, in the user's words: the
// failure, "The playlist could not be read." or "The playlist names no
// server that can be played."; empty when a server may be played.
QString nothingToPlay(const ResolvedAddress& resolved);
