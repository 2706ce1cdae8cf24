// What reaches the 20-column display while any titles play, scroll and stop:
// no line ever reaches the 20th column, and short texts are centred.
#include "display/CSerial.h"
#include "display/DisplayCharset.h"
#include "fakes/FakeMediaPlayer.h"
#include "fakes/FakeSerialDevice.h"
#include "fakes/FakeStatusOutput.h"
#include "fakes/FakeTimeSource.h"
#include "playback/StatusPoller.h"
#include "playback/Tuner.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The fixed part of an input: 8 bytes for the clock, 1 for the number of ticks, 1 for the flags
// and 16 player states, 26 in all. Whatever follows is text in UTF-16.
constexpr std::size_t kHeader = 8 + 1 + 1 + 16;

// Answers the poller from values set once. The getters hand out references to the members, so the
// object has to outlive the poller that reads it.
class FixedTuning final : public TuningState {
public:
    FixedTuning(QString server, QString name, bool reconnecting)
        : m_server(std::move(server)), m_name(std::move(name)), m_reconnecting(reconnecting) {}
    const QString& currentServer() const override { return m_server; }
    const QString& stationName() const override { return m_name; }
    bool reconnecting() const override { return m_reconnecting; }
    bool waitingForNetwork() const override { return false; }

private:
    QString m_server;
    QString m_name;
    bool m_reconnecting;
};

// Counts the cells since the last CR or LF; either one starts the count again. Nineteen bytes in a
// row pass, the twentieth aborts.
void checkLines(const QByteArray& bytes) {
    qsizetype column = 0;
    for (const char byte : bytes) {
        if (byte == '\r' || byte == '\n') {
            column = 0;
        } else if (++column >= CSerial::kLineColumns) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) {
        return 0;
    }
    FakeSerialDevice device;
    CSerial serial(device);
    if (!serial.Open(QStringLiteral("fuzz"), QStringLiteral("9600"), QStringLiteral("8"),
                     QStringLiteral("1"), QStringLiteral("n"))) {
        std::abort();
    }
    FakeMediaPlayer player;
    FakeTimeSource clock;
    FakeStatusOutput output;
    // Copied rather than cast, since the input need not be aligned. Any bit pattern may come out,
    // negative times included.
    std::memcpy(&clock.time, data, sizeof clock.time);
    const int ticks = data[8];
    const std::uint8_t flags = data[9];
    const std::uint8_t* states = data + 10;

    // Whole UTF-16 units only: 5 bytes after the header give 2 units and the odd byte is dropped.
    const QString text(reinterpret_cast<const QChar*>(data + kHeader),
                       static_cast<qsizetype>((size - kHeader) / 2));
    // The first NUL parts artist from title; later ones stay in the title. Without one, the whole
    // text is the title and the artist is empty.
    const qsizetype split = text.indexOf(QChar(u'\0'));
    player.artist = split < 0 ? QString() : text.left(split);
    player.title = split < 0 ? text : text.mid(split + 1);
    player.online = (flags & 1) != 0;

    PollerOptions options;
    options.showBalloons = (flags & 2) != 0;
    options.extendedStop = (flags & 4) != 0;
    options.dateWithTime = (flags & 8) != 0;
    const FixedTuning tuning(player.artist, player.title, (flags & 16) != 0);

    StatusPoller poller(player, tuning, options, serial, clock, output);
    for (int tick = 0; tick < ticks; ++tick) {
        // The 16 states repeat, so tick 16 uses the first again; the remainder keeps each within 0
        // to 11.
        player.state = states[tick % 16] % 12;
        // Time moves on by 60 after every sixteenth tick, and stays put where adding would
        // overflow the signed value.
        if (tick % 16 == 15 && clock.time <= std::numeric_limits<std::int64_t>::max() - 60) {
            clock.time += 60;
        }
        poller.poll(player.state);
    }
    // Has to run before the bytes are cleared for the second check below.
    checkLines(device.bytes);

    // A short text on its own is centred on the cells it is written in:
    // (20 - cells) / 2 spaces before it, and none of them a control byte.
    const QString shortText = player.title.left(data[9] % 19);
    const QByteArray cells = displayCells(shortText);
    device.bytes.clear();
    serial.sendTextCentered(shortText);
    if (cells.size() < CSerial::kMaxCharacters) {
        const qsizetype spaces = (CSerial::kLineColumns - cells.size()) / 2;
        // One leading byte comes before the padding. Five cells give (20 - 5) / 2 = 7 spaces, so 1
        // + 7 + 5 = 13 bytes.
        if (device.bytes.size() != 1 + spaces + cells.size() ||
            device.bytes.mid(1, spaces) != QByteArray(spaces, ' ') ||
            device.bytes.mid(1 + spaces) != cells) {
            std::abort();
        }
    }
    for (const char byte : device.bytes.mid(1)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control bytes.
        if (static_cast<unsigned char>(byte) < 0x20) {
            std::abort();
        }
    }
    return 0;
}
