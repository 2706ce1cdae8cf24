#pragma once

#include <QString>

#include <optional>

// Where the player's audio goes: one output at a time. A new kind of output
// joins the enum, its words in outputKindWord()/outputKindFromWord(), and a
// chain of its own in the player.
enum class OutputKind { Local, Snapcast };

// "local" or "snapcast", as orvanta.conf keeps them.
QString outputKindWord(OutputKind kind);
std::optional<OutputKind> outputKindFromWord(const QString& word);

// Raw PCM as a Snapcast server reads it: "rate:bits:channels".
struct SampleFormat {
    int rate = 48000;
    int bits = 16;
    int channels = 2;
    bool operator==(const SampleFormat&) const = default;
};
// Bits 16 or 32, rate 8000 to 192000, 1 to 8 channels; anything else is none.
std::optional<SampleFormat> parseSampleFormat(const QString& text);

struct OutputTarget {
    OutputKind kind = OutputKind::Local;
    QString host;  // a Snapcast server's TCP source
    int port = 0;
    SampleFormat format;
    bool operator==(const OutputTarget&) const = default;
};

// The part of a player that routes its audio. Lives on the user-interface
// thread; what status() says is taken in by the player's refresh().
class AudioOutputs {
public:
    enum class Status {
        Local,       // this computer plays
        Connecting,  // the other output is being reached; this computer plays meanwhile
        Remote,      // the other output plays
        Lost,  // the other output could not be reached or dropped; nothing was changed back yet
    };
    virtual ~AudioOutputs() = default;
    // Takes the audio to target, from the same pipeline, without stopping it.
    virtual void useOutput(const OutputTarget& target) = 0;
    virtual Status outputStatus() const = 0;
};
