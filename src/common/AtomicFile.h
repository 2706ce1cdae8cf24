#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A file that takes the place of path in one step once it is complete: until
// commit() other processes see the old file (or none), never part of the new
// one. Where the file system allows, the file has no name until commit(), so
// a process killed on the way leaves nothing behind; elsewhere it is a scratch
// file .<name>.XXXXXX beside path, removed again when not committed. commit()
// syncs the data to disk before the rename. Used from one thread.
class AtomicFile {
public:
    // Unset permissions: those of the file it replaces, or 0666 less the
    // umask for a new one.
    explicit AtomicFile(QString path, std::optional<unsigned> permissions = std::nullopt);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // A name that opens the file, for a writer that wants a path; valid until
    // commit() or the end of this object.
    QString writePath() const;
    bool write(QByteArrayView bytes);
    bool commit();
    // Why the last failed step failed.
    const QString& errorString() const { return m_error; }

private:
    bool fail();
    QString scratchName() const;

    QString m_path;
    std::optional<unsigned> m_permissions;
    UniqueFd m_fd;
    QString m_scratch;  // empty while the file has no name
    QString m_error;
};

// The outcome of a save: true when the file was replaced, else why not.
struct SaveResult {
    QString error;  // empty on success

    explicit operator bool() const { return error.isEmpty(); }
};

// Writes bytes as one AtomicFile over path, or over the file path links to,
// keeping that file's permissions; a failed save leaves the old file whole.
SaveResult saveFileAtomically(const QString& path, const QByteArray& bytes);

// Removes the scratch files of this user that a writer of path killed before
// its commit() left beside it.
void removeStaleScratchFiles(const QString& path);
