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

void record(QStringList& log, const QString& call, bool fail) {
    log.append(call);
    if (fail) {
        throw PlayerError(QStringLiteral("fake %1 failure").arg(call));
    }
}

}  // namespace

FakeMediaPlayer::FakeMediaPlayer() : m_reads(std::make_shared<QStringList>()) {}

void FakeMediaPlayer::setUrl(const QString& newUrl) {
    m_calls.append(QStringLiteral("setUrl ") + newUrl);
    url = newUrl;
}

void FakeMediaPlayer::play() {
    record(m_calls, QStringLiteral("play"), fail.play);
}

void FakeMediaPlayer::stop() {
    record(m_calls, QStringLiteral("stop"), fail.stop);
}

void FakeMediaPlayer::close() {
    record(m_calls, QStringLiteral("close"), fail.close);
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

void FakeMediaPlayer::setVolume(int newVolume) {
    record(m_calls, QStringLiteral("setVolume %1").arg(newVolume), fail.setVolume);
    volume = newVolume;
}

void FakeMediaPlayer::clearLog() {
    m_calls.clear();
    m_reads->clear();
}
