/*
 * Stands in for a media player with answers taken from fields a test sets. Commands pass through
 * record(), while queries are logged in a separate list that the player shares with the media
 * items it hands out.
 */
#include "fakes/FakeMediaPlayer.h"

#include "playback/StreamTags.h"

namespace {

class FakeMediaItem final : public MediaItem {
public:
    FakeMediaItem(StreamTags tags, bool fail, std::shared_ptr<QStringList> reads)
        : m_tags(std::move(tags)), m_fail(fail), m_reads(std::move(reads)) {}

    QString getItemInfo(const QString& attribute) const override {
        m_reads->append(QStringLiteral("getItemInfo ") + attribute);
        if (m_fail) {
            throw PlayerError(QStringLiteral("fake getItemInfo failure"));
        }
        return m_tags.attribute(attribute);
    }

private:
    StreamTags m_tags;
    bool m_fail;
    std::shared_ptr<QStringList> m_reads;
};

}  // namespace

FakeMediaPlayer::FakeMediaPlayer() : m_reads(std::make_shared<QStringList>()) {}

// The call is logged first, so one that throws still appears in the log, and onCall runs before
// the throw.
void FakeMediaPlayer::record(const QString& call, bool failing) {
    m_calls.append(call);
    if (onCall) {
        onCall(call);
    }
    if (failing) {
        throw PlayerError(QStringLiteral("fake %1 failure").arg(call));
    }
}

void FakeMediaPlayer::setUrl(const QString& newUrl) {
    record(QStringLiteral("setUrl ") + newUrl, false);
    url = newUrl;
}

void FakeMediaPlayer::play() {
    record(QStringLiteral("play"), fail.play);
}

void FakeMediaPlayer::stop() {
    record(QStringLiteral("stop"), fail.stop);
}

void FakeMediaPlayer::close() {
    record(QStringLiteral("close"), fail.close);
}

int FakeMediaPlayer::playState() {
    m_reads->append(QStringLiteral("playState"));
    return state;
}

bool FakeMediaPlayer::isOnline() {
    m_reads->append(QStringLiteral("isOnline"));
    return online;
}

std::unique_ptr<MediaItem> FakeMediaPlayer::currentMedia() {
    m_reads->append(QStringLiteral("currentMedia"));
    if (!hasMedia) {
        return nullptr;
    }
    return std::make_unique<FakeMediaItem>(StreamTags{artist, title}, fail.getItemInfo, m_reads);
}

// The field is set only after record() returns, so a failing call leaves the old volume.
void FakeMediaPlayer::setVolume(int newVolume) {
    record(QStringLiteral("setVolume %1").arg(newVolume), fail.setVolume);
    volume = newVolume;
}

// Empties the shared list in place, so items already handed out go on logging to the same list as
// the player.
void FakeMediaPlayer::clearLog() {
    m_calls.clear();
    m_reads->clear();
}
