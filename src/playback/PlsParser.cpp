#include "playback/PlsParser.h"

#include "common/TextLines.h"

#include <QFile>

namespace {

void takeLine(QByteArrayView line, QStringList& servers) {
    static const QByteArrayView kServerKey("File");
    if (!line.startsWith(kServerKey)) {
        return;
    }
    const qsizetype equals = line.indexOf('=');
    const QByteArrayView value = equals < 0 ? line : line.sliced(equals + 1);
    servers.append(QString::fromLatin1(value));
}

}  // namespace

QStringList parsePlsServers(const QByteArray& text) {
    QStringList servers;
    for (const QByteArrayView line : splitTextLines(text)) {
        takeLine(line, servers);
    }
    return servers;
}

std::optional<QStringList> readPlsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return parsePlsServers(text);
}
