/*
 * Downloads an address and works out what can be played from it: the address itself if it is a
 * stream, or the servers a playlist names. resolveAddress() fetches the answer, kindOf()
 * classifies it, and ServerCollector gathers the entries, fetching the playlists that an ASX file
 * refers to. The results go into a ResolvedAddress, from which nothingToPlay() later words the
 * reason when none of it is playable. Everything runs synchronously on the caller's thread.
 */
#include "playback/PlaylistFetch.h"

#include "common/AtomicFile.h"
#include "common/UniqueFd.h"
#include "playback/AsxParser.h"
#include "playback/Downloader.h"
#include "playback/PlaylistServers.h"
#include "playback/PlaylistText.h"
#include "playback/ServerScheme.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <sys/mman.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace {

// A file that lives in memory only, for a downloader that wants a path.
class MemoryFile {
public:
    MemoryFile() : m_fd(::memfd_create("orvanta-playlist", MFD_CLOEXEC)) {
        if (!m_fd.valid()) {
            m_error = qt_error_string(errno);
        } else if (!QFile::exists(path())) {
            // Closing the descriptor makes valid() false, so callers need one test for both kinds
            // of failure.
            m_fd.reset();
            m_error = QStringLiteral("/proc/self/fd is not there");
        }
    }
    bool valid() const { return m_fd.valid(); }
    const QString& errorString() const { return m_error; }
    // The path names a descriptor of this process, so it works only here and only while this
    // object lives.
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd.get()); }

private:
    UniqueFd m_fd;
    QString m_error;
};

struct Fetched {
    DownloadResult result;
    QByteArray body;  // the whole answer, when it is complete
    // Why the copy on disk could not be written; empty otherwise. It does not make the fetch a
    // failure.
    QString notKept;
};

Fetched failedFetch(const QString& failure) {
    Fetched fetched;
    fetched.result.failure = failure;
    return fetched;
}

// Reads back what the download wrote; a complete answer that cannot be read
// fails.
void readBack(Fetched& fetched, const QString& path) {
    // A stream or a failed download leaves body empty.
    if (fetched.result.outcome != DownloadResult::Outcome::Complete) {
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        fetched.body = file.readAll();
    }
    // readAll() can return part of the data when reading breaks off, so the error state is checked
    // as well. Changing the outcome keeps callers from parsing a truncated playlist.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        fetched.result.outcome = DownloadResult::Outcome::Failed;
        fetched.result.failure =
            QStringLiteral("The playlist could not be read: %1").arg(file.errorString());
    }
}

Fetched fetchIntoMemory(Downloader& downloader, const QString& url, const StreamDecision& decide) {
    // Must outlive both the download and readBack(), because its destruction closes the descriptor
    // and the contents go with it.
    const MemoryFile memory;
    if (!memory.valid()) {
        return failedFetch(QStringLiteral("The playlist could not be kept in memory: %1")
                               .arg(memory.errorString()));
    }
    Fetched fetched;
    fetched.result = downloader.fetch(url, memory.path(), decide);
    readBack(fetched, memory.path());
    return fetched;
}

QString notKeptText(const QString& path, const QString& error) {
    return QStringLiteral("%1 could not be written (%2); the playlist is read from memory")
        .arg(QFileInfo(path).absoluteFilePath(), error);
}

// Downloads into memory and keeps a complete playlist in path, replacing
// it in one step; a playlist that cannot be kept is still read.
Fetched fetchAndKeep(Downloader& downloader, const QString& url, const QString& path,
                     const StreamDecision& decide) {
    removeStaleScratchFiles(path);
    Fetched fetched = fetchIntoMemory(downloader, url, decide);
    // An incomplete answer or a stream leaves an existing file at path as it was.
    if (fetched.result.outcome == DownloadResult::Outcome::Complete) {
        AtomicFile file(path, S_IRUSR | S_IWUSR);
        // The chain stops at the first step that fails, so errorString() tells about that step.
        // The body in memory is unaffected.
        if (!file.open() || !file.write(fetched.body) || !file.commit()) {
            fetched.notKept = notKeptText(path, file.errorString());
        }
    }
    return fetched;
}

QString finalAddress(const DownloadResult& result, const QString& url) {
    return result.finalUrl.isEmpty() ? url : result.finalUrl;
}

// Reads an answer as its kind; nullopt for a web page.
std::optional<AddressKind> kindOf(const DownloadResult& result, const QByteArray& body,
                                  const QString& address) {
    // Settled before the body is looked at, since a stream has none here.
    if (result.outcome == DownloadResult::Outcome::Stream) {
        return AddressKind::Stream;
    }
    const QByteArray text = utf16AsUtf8(body);
    const AddressKind kind =
        classifyAddress(result.head.contentType, result.head.icyHeaders, text, address);
    // Only an answer classified as Pls is tested for being a web page; the other kinds stand as
    // classified.
    if (kind == AddressKind::Pls && isWebPage(result.head.contentType, text)) {
        return std::nullopt;
    }
    return kind;
}

// The servers of an answer, ASX entry references followed below the given depth.
class ServerCollector {
public:
    ServerCollector(Downloader& downloader, StreamDecision decide)
        : m_downloader(downloader), m_decide(std::move(decide)) {}

    QList<PlaylistEntry> servers(AddressKind kind, const QString& address, const QByteArray& body,
                                 const QByteArray& contentType, int depth) {
        // Other kinds hold no references to follow, so the recursion between servers() and
        // referenced() runs through ASX alone.
        if (kind != AddressKind::Asx) {
            return playlistEntries(kind, address, body, contentType, QUrl(address));
        }
        QList<PlaylistEntry> servers;
        for (const AsxEntry& entry : parseAsxEntries(utf16AsUtf8(body), QUrl(address))) {
            if (!entry.reference) {
                servers.append({QString(), entry.address});
            } else if (depth < kMaxAsxReferenceDepth && m_fetches < kMaxAsxReferenceFetches &&
                       !m_cancelled) {
                servers += referenced(entry.address, depth + 1);
            }
        }
        return servers;
    }

    bool cancelled() const { return m_cancelled; }

private:
    // A reference that fails to download or is a web page gives nothing; the
    // others of the playlist still count.
    QList<PlaylistEntry> referenced(const QString& url, int depth) {
        // Counted before the download, so that failed references use up the allowance too.
        ++m_fetches;
        const Fetched fetched = fetchIntoMemory(m_downloader, url, m_decide);
        if (fetched.result.cancelled) {
            // Stays set for the life of the collector: no further reference is fetched, and
            // resolveAddress() throws away what was gathered.
            m_cancelled = true;
        }
        if (fetched.result.outcome == DownloadResult::Outcome::Failed) {
            return {};
        }
        // Relative entries of the referenced playlist are resolved against the place it finally
        // came from, not the address that was asked for.
        const QString address = finalAddress(fetched.result, url);
        const std::optional<AddressKind> kind = kindOf(fetched.result, fetched.body, address);
        if (!kind) {
            return {};
        }
        return servers(*kind, address, fetched.body, fetched.result.head.contentType, depth);
    }

    Downloader& m_downloader;
    StreamDecision m_decide;
    int m_fetches = 0;
    bool m_cancelled = false;
};

// A playlist that names no server was still read when it is text of its
// kind; an empty one counts as read. Anything else (a compressed body, an
// XML document that breaks off or expands without end, text of no known
// form) could not be read.
bool readAsItsKind(AddressKind kind, const QByteArray& body) {
    const QByteArray text = utf16AsUtf8(body);
    const QString characters = decodePlaylistText(text, false).trimmed();
    if (characters.isEmpty()) {
        return true;
    }
    // Control characters other than tab, line feed, carriage return and form feed mark the body as
    // something other than text.
    const bool binary = std::any_of(characters.cbegin(), characters.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
    });
    if (binary) {
        return false;
    }
    switch (kind) {
        // These kinds have no required opening, so any text without control characters counts as
        // read.
        case AddressKind::Stream:
        case AddressKind::Hls:
        case AddressKind::M3u:
            return true;
        case AddressKind::Xspf: {
            // The parser gets the original bytes, not the converted text, so that it can follow
            // the encoding the document itself declares. Only well-formedness is tested; atEnd()
            // also turns true on an error, which ends the loop.
            QXmlStreamReader reader(body);
            while (!reader.atEnd()) {
                reader.readNext();
            }
            return !reader.hasError();
        }
        case AddressKind::Asx:
            // Accepts both forms of ASX: the plain reference text, and markup with its tag
            // anywhere, as other content may come before it.
            return isAsxReferenceText(text) ||
                   characters.contains(QStringLiteral("<asx"), Qt::CaseInsensitive);
        case AddressKind::Pls:
            // Leaves the switch for the section header test below, which in practice applies to
            // this kind alone.
            break;
    }
    return characters.startsWith(u"[playlist]", Qt::CaseInsensitive);
}

}  // namespace

// An empty result means that at least one server can be played. A failed resolution is reported
// first, as its lists are empty and would otherwise read as a playlist without servers.
QString nothingToPlay(const ResolvedAddress& resolved) {
    if (!resolved.ok) {
        return resolved.failure;
    }
    if (resolved.playable.contains(true)) {
        return {};
    }
    return resolved.unreadable ? QStringLiteral("The playlist could not be read.")
                               : QStringLiteral("The playlist names no server that can be played.");
}

ResolvedAddress resolveAddress(Downloader& downloader, const QString& url, const QString& path) {
    // Given to the downloader so that it can recognise a stream from the response head and the
    // first bytes. The collector uses the same test for referenced playlists.
    const StreamDecision isStream = [](const ResponseHead& head, QByteArrayView firstBytes) {
        return isStreamResponse(head.contentType, head.icyHeaders, firstBytes);
    };
    const Fetched fetched = path.isEmpty() ? fetchIntoMemory(downloader, url, isStream)
                                           : fetchAndKeep(downloader, url, path, isStream);
    ResolvedAddress resolved;
    resolved.notKept = fetched.notKept;
    if (fetched.result.outcome == DownloadResult::Outcome::Failed) {
        resolved.failure = fetched.result.failure;
        resolved.failureDetail = fetched.result.detail;
        resolved.cancelled = fetched.result.cancelled;
        return resolved;
    }
    // The player goes where the downloader went: a redirect may work only once.
    const QString address = finalAddress(fetched.result, url);
    const std::optional<AddressKind> kind = kindOf(fetched.result, fetched.body, address);
    if (!kind) {
        resolved.failure = QStringLiteral("The address is a web page, not a stream or a playlist.");
        return resolved;
    }
    resolved.kind = *kind;
    ServerCollector collector(downloader, isStream);
    const QList<PlaylistEntry> entries =
        collector.servers(*kind, address, fetched.body, fetched.result.head.contentType, 0);
    // servers, titles and, further down, playable run in parallel: the same index means the same
    // entry in each, so they must be filled and cleared together.
    for (const PlaylistEntry& entry : entries) {
        resolved.servers.append(entry.address);
        resolved.titles.append(entry.title);
    }
    // A cancellation among the references arrives after some servers may have been collected; a
    // partial list is not passed off as the whole playlist.
    if (collector.cancelled()) {
        resolved.failure = QStringLiteral("The download was cancelled.");
        resolved.cancelled = true;
        resolved.servers.clear();
        resolved.titles.clear();
        return resolved;
    }
    resolved.ok = true;
    // An empty list alone does not make the playlist unreadable, and ok stays true either way; the
    // flag only chooses the wording in nothingToPlay().
    resolved.unreadable = resolved.servers.isEmpty() && !readAsItsKind(*kind, fetched.body);
    // Judged by the address the caller asked for, not the one a redirect led to, and applied to
    // every server, including those from referenced playlists.
    const bool local = isLocalPlaylist(url);
    for (const QString& server : resolved.servers) {
        resolved.playable.append(isPlayableServer(server, local));
    }
    return resolved;
}
