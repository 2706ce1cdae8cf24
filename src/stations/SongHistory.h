#pragma once

#include "stations/TextFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

inline const QString kHistoryFileName = QStringLiteral("History.txt");

// One title heard, or one failure ("Failed: <reason>" with an empty artist).
struct HistoryEntry {
    QDateTime time;  // local time, with the offset it had
    QString station;
    QString artist;
    QString title;
    bool operator==(const HistoryEntry&) const = default;
};

// The file form: UTF-8, one line per entry, oldest first, with the time in
// ISO 8601 and its offset, the station, the artist and the title separated by
// tabs. Tabs and line breaks inside the texts become spaces on the way out, so
// every entry stays one line. Lines that cannot be read are skipped.
QByteArray encodeHistory(const QList<HistoryEntry>& entries);
QList<HistoryEntry> decodeHistory(const QByteArray& bytes);

// What the clipboard gets for the given rows: one "Artist - Title" line each,
// the title alone where the artist is empty.
QString historyClipboardText(const QList<HistoryEntry>& rows);

// The song history of every station played, kept in one file that is
// replaced as a whole on each change (a temporary file renamed into place), so
// a crash leaves the old or the new file, never half of one.
//
// Invariants: entries() holds at most kMaxEntries, oldest first, and is what
// was last written or read. A title is added once per change: the same
// artist and title on the same station as the last title added (a stream that
// reconnected, a failure line in between or not) adds nothing, and neither
// does a failure repeating the last entry. A save that fails keeps the entries
// in memory and says why through lastSaveError(). Lives on the user-interface
// thread.
class SongHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 1000;

    explicit SongHistory(QString filePath, QObject* parent = nullptr);

    // Reads the file; a missing or unreadable one gives an empty history.
    void load();

    const QList<HistoryEntry>& entries() const { return m_entries; }
    const QString& filePath() const { return m_filePath; }

    // Adds what the stream sent; false when nothing was added.
    bool addTitle(const QDateTime& time, const QString& station, const QString& artist,
                  const QString& title);
    // Adds "Failed: <reason>"; false when nothing was added.
    bool addFailure(const QDateTime& time, const QString& station, const QString& reason);
    // Empties the history and its file.
    void clear();

    // Why the last save failed; empty after one that worked.
    const QString& lastSaveError() const { return m_lastSaveError; }

Q_SIGNALS:
    void changed();

private:
    void append(HistoryEntry entry);
    void save();

    QString m_filePath;
    QList<HistoryEntry> m_entries;
    // The last title added, which a reconnection must not add again.
    HistoryEntry m_lastTitle;
    QString m_lastSaveError;
};

// The local time of a clock reading, with its offset; UTC when the reading has
// no local time.
QDateTime historyTime(qint64 secondsSinceEpoch);
