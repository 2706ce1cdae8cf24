#pragma once

#include "config/RegFileFormat.h"
#include "config/RegistryHive.h"

#include <QString>

#include <functional>

// The current user's hive as one text file in the registry export format,
// normally defaultPath(), readable and editable by hand. Every call reads the
// file anew. A change is made under an advisory lock on the file's directory,
// on a fresh read, and lands as one AtomicFile of mode 0600, so two processes
// never lose each other's writes and a crash never leaves half a file. A file
// that cannot be parsed reads as empty; before the first change replaces it,
// it is renamed aside to registry.reg.corrupt (or -2, -3...). A file that
// exists but cannot be read is neither read nor replaced. Used from one
// thread.
class RegFileHive final : public RegistryHive {
public:
    explicit RegFileHive(QString filePath);

    // <configHome>/orvanta/registry.reg, with <home>/.config when configHome
    // ($XDG_CONFIG_HOME) is empty or not an absolute path.
    static QString defaultPath(const QString& configHome, const QString& home);
    const QString& filePath() const { return m_path; }

    bool createKey(const QString& path) override;
    bool keyExists(const QString& path) override;
    std::optional<Value> queryValue(const QString& path, const QString& name) override;
    bool setValue(const QString& path, const QString& name, const Value& value) override;

private:
    enum class FileState { Parsed, Missing, Corrupt, Unreadable };
    struct Loaded {
        FileState state;
        RegDocument document;
    };
    enum class Change { None, Made, Refused };

    Loaded load() const;
    // Runs change on a fresh read under the lock and stores what it made.
    bool modify(const std::function<Change(RegDocument&)>& change);
    bool setAside() const;
    bool store(const RegDocument& document) const;

    QString m_path;
};

// The key's name in the file: the path below HKEY_CURRENT_USER.
QString currentUserKeyName(const QString& path);
