/*
 * Keeps a bounded list of heard titles and failures and mirrors it to a text file. addTitle and
 * addFailure clean the texts, drop repeats and hand the entry to append, which trims, saves and
 * then signals. load rebuilds both the list and the remembered last title, so repeats are
 * recognised across a restart as well. The encode and decode functions hold the line format and
 * touch no state.
 */
#include "stations/SongHistory.h"

#include "common/AtomicFile.h"
#include "common/TextLines.h"

#include <QStringList>

#include <utility>

namespace {

constexpr QLatin1String kFailedPrefix("Failed: ");

QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return text;
}

// The artist must be empty too, so a song that has an artist counts as heard even when its title
// begins with the prefix.
bool isFailure(const HistoryEntry& entry) {
    return entry.artist.isEmpty() && entry.title.startsWith(kFailedPrefix);
}

}  // namespace

QByteArray encodeHistory(const QList<HistoryEntry>& entries) {
    QByteArray bytes;
    for (const HistoryEntry& entry : entries) {
        const QString line = entry.time.toString(Qt::ISODate) + u'\t' + oneLine(entry.station) +
                             u'\t' + oneLine(entry.artist) + u'\t' + oneLine(entry.title) + u'\n';
        bytes += line.toUtf8();
    }
    return bytes;
}

QList<HistoryEntry> decodeHistory(const QByteArray& bytes) {
    QList<HistoryEntry> entries;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : splitTextLines(QStringView(text))) {
        const QList<QStringView> fields = line.split(u'\t');
        // An empty artist still yields four fields, because split keeps empty parts; a blank line
        // yields one and is skipped.
        if (fields.size() != 4) {
            continue;
        }
        const QDateTime time = QDateTime::fromString(fields[0].toString(), Qt::ISODate);
        if (!time.isValid()) {
            continue;
        }
        entries.append({time, fields[1].toString(), fields[2].toString(), fields[3].toString()});
    }
    return entries;
}

QString historyClipboardText(const QList<HistoryEntry>& rows) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const HistoryEntry& row : rows) {
        lines.append(row.artist.isEmpty() ? row.title
                                          : row.artist + QStringLiteral(" - ") + row.title);
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

// The ISO text of a plain local QDateTime carries no offset, so encodeHistory would lose it. With
// the fixed offset, a time heard two hours ahead of UTC is written ending in +02:00.
QDateTime historyTime(qint64 secondsSinceEpoch) {
    QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    if (!local.isValid()) {
        return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
    }
    // A fixed offset, so the text keeps the offset the time had when heard.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

SongHistory::SongHistory(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)) {}

void SongHistory::load() {
    const std::optional<QByteArray> bytes = readWholeFile(m_filePath);
    m_entries = bytes ? decodeHistory(*bytes) : QList<HistoryEntry>();
    // The oldest entries go first: of 1003 read, the first 3 are dropped. The file itself keeps
    // them until the next save.
    if (m_entries.size() > kMaxEntries) {
        m_entries.remove(0, m_entries.size() - kMaxEntries);
    }
    m_lastTitle = {};
    // Searches from the newest entry back past failures, so a title heard before a dropped
    // connection is still the one compared against.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (!isFailure(*it)) {
            m_lastTitle = *it;
            break;
        }
    }
    Q_EMIT changed();
}

bool SongHistory::addTitle(const QDateTime& time, const QString& station, const QString& artist,
                           const QString& title) {
    // Cleaned before the comparison, so that a title holding a tab equals its own form read back
    // from the file.
    HistoryEntry entry{time, oneLine(station), oneLine(artist), oneLine(title)};
    if (entry.artist.trimmed().isEmpty() && entry.title.trimmed().isEmpty()) {
        return false;
    }
    // A null time means no title is remembered yet. The sequence A, failure, A adds A once, while
    // A, B, A adds all three.
    if (!m_lastTitle.time.isNull() && entry.station == m_lastTitle.station &&
        entry.artist == m_lastTitle.artist && entry.title == m_lastTitle.title) {
        return false;
    }
    // Copied before the move below, which may leave entry without its texts.
    m_lastTitle = entry;
    append(std::move(entry));
    return true;
}

bool SongHistory::addFailure(const QDateTime& time, const QString& station, const QString& reason) {
    HistoryEntry entry{time, oneLine(station), QString(), kFailedPrefix + oneLine(reason)};
    if (reason.trimmed().isEmpty()) {
        return false;
    }
    // Compares with the last entry of either kind, so the same failure is recorded again once a
    // title has come between.
    if (!m_entries.isEmpty() && m_entries.last().station == entry.station &&
        m_entries.last().artist == entry.artist && m_entries.last().title == entry.title) {
        return false;
    }
    append(std::move(entry));
    return true;
}

void SongHistory::clear() {
    m_entries.clear();
    m_lastTitle = {};
    save();
    Q_EMIT changed();
}

void SongHistory::append(HistoryEntry entry) {
    m_entries.append(std::move(entry));
    if (m_entries.size() > kMaxEntries) {
        m_entries.remove(0, m_entries.size() - kMaxEntries);
    }
    // Saved before the signal, so listeners find lastSaveError() already telling about this
    // change.
    save();
    Q_EMIT changed();
}

void SongHistory::save() {
    m_lastSaveError = saveFileAtomically(m_filePath, encodeHistory(m_entries)).error;
}
