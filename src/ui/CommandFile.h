/*
 * Reports that no command is waiting: both arguments are ignored and no file is touched.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Placeholder until the command-file reader lands.
inline std::optional<QString> takeCommandFile(const QString& = QStringLiteral("command"),
                                              const QDateTime& = QDateTime::currentDateTime()) {
    return std::nullopt;
}
