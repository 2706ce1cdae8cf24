#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The bytes of the display line protocol, as the program must send them.
namespace displayProtocol {

// The text as the display receives it, one cell per byte.
QByteArray cells(const QString& text);
// CR, the centring spaces over 20 columns, at most 19 cells.
QByteArray centred(const QString& text);
// The artist and the title lines of a track, "Artist - Title".
QByteArray nowPlaying(const QString& track);
// The block written on entering a stopped or failed state.
QByteArray stopBlock(bool extended);
// The 19 characters of the scrolling title seen from position pos.
QByteArray scrollWindow(const QString& title, int pos);
QString titleOf(const QString& track);

// The first of tracks whose two lines appear in bytes, or nothing.
std::optional<QString> trackShown(const QByteArray& bytes, const QStringList& tracks);
// The clock text ("hh:mm") of the first stop block followed by the clock in
// bytes: one or more stop blocks, the tick's CR and the centred clock.
std::optional<QString> clockAfterStopBlock(const QByteArray& bytes, bool extended);
// The scroll positions of title shown after its centred line, in order and
// with repeats in a row merged; -1 for a line that fits no position; empty
// when the title's line never appeared.
std::vector<int> scrollPositions(const QByteArray& bytes, const QString& title);
// The bytes for a failure message: CR and LF as \r and \n, other bytes
// outside printable ASCII in hexadecimal; long streams keep their end.
std::string readable(const QByteArray& bytes);
// The times as the display's clock shows them, for every minute from
// `from` to `to` (seconds since the epoch).
QStringList clockTexts(qint64 from, qint64 to);

}  // namespace displayProtocol
