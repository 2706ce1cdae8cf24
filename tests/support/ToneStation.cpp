/*
 * Generates the tone file, reads it whole into memory and registers a stream route and a playlist
 * route; a failure to write or open the file returns before either route is added.
 */
#include "support/ToneStation.h"

#include "support/LoopbackHttpServer.h"
#include "support/ToneFile.h"

#include <QFile>

QString serveToneStation(LoopbackHttpServer& server, const QString& toneFile, double seconds,
                         const QString& artist, const QString& title, const QByteArray& streamPath,
                         const QByteArray& playlistPath) {
    if (const QString error = writeToneFile(toneFile, seconds, artist, title); !error.isEmpty()) {
        return error;
    }
    QFile tone(toneFile);
    if (!tone.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read ") + toneFile;
    }
    LoopbackHttpServer::Response stream;
    stream.body = tone.readAll();
    // The type is fixed, so toneFile must not end in .mp3, for which writeToneFile produces MPEG
    // audio.
    stream.headers = {"Content-Type: audio/ogg"};
    stream.withLength = false;
    server.route(streamPath, stream);

    LoopbackHttpServer::Response playlist;
    playlist.body = "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + server.url(streamPath).toUtf8() +
                    "\r\nTitle1=Tone\r\n";
    server.route(playlistPath, playlist);
    return {};
}
