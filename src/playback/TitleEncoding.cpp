/*
 * Decodes station titles that arrive as raw bytes in an unstated encoding. Valid UTF-8 is accepted
 * first; other bytes go through an ICU converter for a known, guessed or fallback encoding.
 * TitleGuesser::read() gathers a station's non-UTF-8 titles under its address and passes them to
 * guessTitleEncoding(), which asks ICU's charset detector and keeps the answers that
 * titleEncodingChoices() offers. That list therefore bounds what can be guessed. The gathered
 * titles are the one state that changes between calls.
 */
#include "playback/TitleEncoding.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A clear lead: the best offered encoding at least this many times as
// likely as the next, and at least this likely on the detector's 0-100 scale.
constexpr int kLeadPercent = 150;
constexpr int kLeastConfidence = 15;
constexpr qsizetype kLeastTitles = 2;

// What the detector answers, as one of the offered names. Latin-1 is read as
// Windows-1252, which gives letters where Latin-1 has control codes.
QByteArray offeredName(const char* detected) {
    // The names on the right must be in titleEncodingChoices(), because an alias is returned
    // without being looked up there.
    static const std::pair<const char*, const char*> kAliases[] = {
        {"ISO-8859-1", "windows-1252"},
        {"ISO-8859-9", "windows-1254"},
        {"GB18030", "GBK"},
    };
    const QByteArray name(detected);
    for (const auto& [from, to] : kAliases) {
        if (name == from) {
            return to;
        }
    }
    for (const TitleEncodingChoice& choice : titleEncodingChoices()) {
        if (choice.name == name) {
            return name;
        }
    }
    return {};
}

// The converter that reads an encoding best: Korean stations send the
// Windows superset of EUC-KR.
const char* converterName(const QByteArray& name) {
    if (name == "EUC-KR") {
        return "windows-949";
    }
    // The pointer borrows from name, so the caller's QByteArray must outlive its use.
    return name.constData();
}

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

struct DetectorClose {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

// Gives nullopt for an empty or unknown name. Bytes that do not map are no failure, as ICU's
// converter substitutes U+FFFD by default.
std::optional<QString> convert(const QByteArray& raw, const QByteArray& encoding) {
    if (encoding.isEmpty()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterClose> converter(
        ucnv_open(converterName(encoding), &status));
    if (U_FAILURE(status) || !converter) {
        return std::nullopt;
    }
    // No encoding offered gives more UTF-16 units than it has bytes.
    QString text(raw.size() + 1, Qt::Uninitialized);
    // The extra unit leaves room for the terminating NUL that ICU writes; length does not count
    // it, so truncate() drops the unused rest.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                         static_cast<int32_t>(text.size()), raw.constData(),
                                         static_cast<int32_t>(raw.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.truncate(length);
    return text;
}

}  // namespace

const QList<TitleEncodingChoice>& titleEncodingChoices() {
    static const QList<TitleEncodingChoice> kChoices = {
        {"windows-1250", QStringLiteral("Central European (Windows-1250)")},
        {"windows-1251", QStringLiteral("Cyrillic (Windows-1251)")},
        {"windows-1252", QStringLiteral("Western (Windows-1252)")},
        {"windows-1253", QStringLiteral("Greek (Windows-1253)")},
        {"windows-1254", QStringLiteral("Turkish (Windows-1254)")},
        {"windows-1256", QStringLiteral("Arabic (Windows-1256)")},
        {"KOI8-R", QStringLiteral("Cyrillic (KOI8-R)")},
        {"ISO-8859-2", QStringLiteral("Central European (ISO-8859-2)")},
        {"ISO-8859-5", QStringLiteral("Cyrillic (ISO-8859-5)")},
        {"ISO-8859-7", QStringLiteral("Greek (ISO-8859-7)")},
        {"Shift_JIS", QStringLiteral("Japanese (Shift-JIS)")},
        {"EUC-JP", QStringLiteral("Japanese (EUC-JP)")},
        {"GBK", QStringLiteral("Chinese Simplified (GBK)")},
        {"Big5", QStringLiteral("Chinese Traditional (Big5)")},
        {"EUC-KR", QStringLiteral("Korean (EUC-KR/CP949)")},
    };
    return kChoices;
}

QString titleEncodingLabel(const QByteArray& name) {
    for (const TitleEncodingChoice& choice : titleEncodingChoices()) {
        if (choice.name == name) {
            return choice.label;
        }
    }
    return QString::fromLatin1(name);
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of the start of more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs when its result is converted to QString, so this must come before
    // hasError() although text is not read.
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

QString decodeTitle(const QByteArray& raw, const QByteArray& encoding) {
    if (isValidUtf8(raw)) {
        return QString::fromUtf8(raw);
    }
    if (std::optional<QString> text = convert(raw, encoding)) {
        return *text;
    }
    // Latin-1 has a character for each byte, so this last step gives a text even when ICU opens no
    // converter.
    return convert(raw, kFallbackTitleEncoding).value_or(QString::fromLatin1(raw));
}

EncodingGuess guessTitleEncoding(const QList<QByteArray>& titles) {
    if (titles.isEmpty()) {
        return {};
    }
    const QByteArray text = titles.join('\n');
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
    ucsdet_setText(detector.get(), text.constData(), static_cast<int32_t>(text.size()), &status);
    int32_t count = 0;
    // The matches belong to the detector and stay valid while it is open. ICU calls return at once
    // when status already holds a failure, so the check after this covers the open and setText
    // calls too.
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The best confidence of each offered encoding, in the detector's order.
    std::vector<std::pair<QByteArray, int>> offered;
    for (int32_t i = 0; i < count; ++i) {
        const QByteArray name = offeredName(ucsdet_getName(matches[i], &status));
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (name.isEmpty() || U_FAILURE(status)) {
            continue;
        }
        // Two answers can end up under one name, as GB18030 becomes GBK. Kept apart, 40 and 35 for
        // the same encoding would compete, and 4000 is below 35 * 150 = 5250, so neither would
        // lead.
        const auto same = std::find_if(offered.begin(), offered.end(),
                                       [&name](const auto& entry) { return entry.first == name; });
        if (same == offered.end()) {
            offered.emplace_back(name, confidence);
        } else {
            same->second = std::max(same->second, confidence);
        }
    }
    std::stable_sort(offered.begin(), offered.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (offered.empty()) {
        return {};
    }
    EncodingGuess guess;
    guess.name = offered.front().first;
    const int best = offered.front().second;
    const int next = offered.size() > 1 ? offered[1].second : 0;
    // A best of 60 leads a next of 40, as 6000 >= 6000, but 59 does not. With a single candidate
    // next is 0 and the confidence floor decides.
    guess.confident = titles.size() >= kLeastTitles && best >= kLeastConfidence &&
                      best * 100 >= next * kLeadPercent;
    return guess;
}

QString TitleGuesser::read(const QString& address, const QByteArray& raw, const QByteArray& kept,
                           QByteArray* confident) {
    // Enough for any guess; a station that sends more adds nothing the detector needs.
    constexpr qsizetype kMostTitlesKept = 64;
    if (isValidUtf8(raw)) {
        return QString::fromUtf8(raw);
    }
    if (!kept.isEmpty()) {
        return decodeTitle(raw, kept);
    }
    QList<QByteArray>& heard = m_heard[address];
    // A repeated title must not count towards kLeastTitles. Once the list is full the guess no
    // longer changes.
    if (heard.size() < kMostTitlesKept && !heard.contains(raw)) {
        heard.append(raw);
    }
    const EncodingGuess guess = guessTitleEncoding(heard);
    if (!guess.confident) {
        return decodeTitle(raw, kFallbackTitleEncoding);
    }
    // *confident is left untouched on the other paths, so the caller has to clear it beforehand.
    if (confident != nullptr) {
        *confident = guess.name;
    }
    return decodeTitle(raw, guess.name);
}
