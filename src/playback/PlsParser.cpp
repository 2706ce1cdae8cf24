#include "playback/PlsParser.h"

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
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0) {
            end = text.size();
        } else if (end > start && text.at(end - 1) == '\r') {
            --end;
        }
        takeLine(QByteArrayView(text).sliced(start, end - start), servers);
        start = next;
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
