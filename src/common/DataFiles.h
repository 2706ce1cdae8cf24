#pragma once

#include <QString>

#include <utility>

// The directory where the running copy keeps its stations, settings,
// playlist and command files. The program decides it once at start and hands
// it to whatever opens them. An empty directory is the working directory: the
// names then stay relative, so they resolve wherever the process runs.
class DataFiles {
public:
    DataFiles() = default;
    explicit DataFiles(QString directory) : m_directory(std::move(directory)) {}

    const QString& directory() const { return m_directory; }
    QString path(const QString& name) const {
        return m_directory.isEmpty() ? name : m_directory + QLatin1Char('/') + name;
    }

private:
    QString m_directory;
};
