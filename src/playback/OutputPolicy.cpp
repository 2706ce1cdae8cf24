/*
 * Translates output settings between text and values, and decides when to play on the chosen
 * output or locally. OutputPolicy does no work itself: choose() and seen() return a Step for the
 * caller to carry out, and the next status passed to seen() tells how it went. Both must get times
 * from the same clock, as the retry time is compared with them.
 */
#include "playback/OutputPolicy.h"

#include <QStringList>

QString outputKindWord(OutputKind kind) {
    switch (kind) {
        case OutputKind::Local:
            return QStringLiteral("local");
        case OutputKind::Snapcast:
            return QStringLiteral("snapcast");
    }
    return QStringLiteral("local");
}

std::optional<OutputKind> outputKindFromWord(const QString& word) {
    const QString w = word.trimmed().toLower();
    // A kind missing from this list could be written as a word but not read back.
    for (const OutputKind kind : {OutputKind::Local, OutputKind::Snapcast}) {
        if (w == outputKindWord(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<SampleFormat> parseSampleFormat(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // An empty or overflowing number fails here, so 48000::2 is refused, while 48000:16:2
        // passes as rate, bits and channels.
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    const SampleFormat format{values[0], values[1], values[2]};
    if (format.rate < 8000 || format.rate > 192000 || (format.bits != 16 && format.bits != 32) ||
        format.channels < 1 || format.channels > 8) {
        return std::nullopt;
    }
    return format;
}

OutputPolicy::Step OutputPolicy::choose(OutputKind kind, std::chrono::milliseconds now) {
    static_cast<void>(now);
    m_chosen = kind;
    m_standingIn = false;
    // Forgetting the earlier announcement lets the first loss after a new choice be announced
    // again.
    m_announced = false;
    m_trying = kind != OutputKind::Local;
    return {m_trying ? Action::TryChosen : Action::UseLocal, false};
}

OutputPolicy::Step OutputPolicy::seen(AudioOutputs::Status status, std::chrono::milliseconds now) {
    if (m_chosen == OutputKind::Local) {
        return {};
    }
    switch (status) {
        case AudioOutputs::Status::Remote:
            m_trying = false;
            m_standingIn = false;
            m_announced = false;
            return {};
        case AudioOutputs::Status::Lost: {
            // Further Lost reports while standing in only go on to the retry check; setting
            // m_retryAt again for each would put the retry off forever.
            if (m_standingIn) {
                break;
            }
            // A failed retry comes here with m_announced still set, so it returns to local output
            // silently. Only Remote or a new choice clears the flag. A loss at 10 s sets the next
            // try for 40 s.
            const bool announce = !m_announced;
            m_announced = true;
            m_standingIn = true;
            m_trying = false;
            m_retryAt = now + kRetry;
            return {Action::UseLocal, announce};
        }
        case AudioOutputs::Status::Connecting:
            return {};
        case AudioOutputs::Status::Local:
            // While an attempt is under way, Local only means that it has not succeeded yet, so it
            // starts no pause.
            if (!m_standingIn && !m_trying) {
                // Something else took the audio back: try again after the pause.
                m_standingIn = true;
                m_retryAt = now + kRetry;
            }
            break;
    }
    if (m_standingIn && now >= m_retryAt) {
        m_standingIn = false;
        m_trying = true;
        return {Action::TryChosen, false};
    }
    return {};
}
