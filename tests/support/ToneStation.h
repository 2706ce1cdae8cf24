#pragma once

#include <QByteArray>
#include <QString>

class LoopbackHttpServer;

// Serves a generated tone as a radio station: the tone, written to toneFile,
// at streamPath as a radio stream is served (Ogg, no length, so the player
// neither seeks nor asks for ranges), and a PLS playlist at playlistPath that
// names it. Returns an empty string on success, else what went wrong.
QString serveToneStation(LoopbackHttpServer& server, const QString& toneFile, double seconds,
                         const QString& artist, const QString& title, const QByteArray& streamPath,
                         const QByteArray& playlistPath);
