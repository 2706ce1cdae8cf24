/*
 * Follows a stream's title from the metadata bytes to readable text: cutting the blocks out of the
 * audio, decoding the bytes, guessing their encoding and keeping that encoding for the station.
 * The same sample titles feed the decoding, guessing and station tests, so a change to a list or
 * its order also moves the title at which a guess becomes confident. The station tests write a
 * real preferences file in a temporary directory and read it back through further Preferences
 * objects. A fake recorder holds what the window's side passes on, and a separate guesser reads
 * from that.
 */
#include "config/Preferences.h"
#include "fakes/FakeRecorder.h"
#include "playback/IcyMetadata.h"
#include "playback/TitleEncoding.h"
#include "session/StationTitles.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

// Titles as stations send them, in the bytes of their encodings.
const QList<QByteArray> kCyrillic = {
    "\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8",
    "\xc7\xe5\xec\xf4\xe8\xf0\xe0 - \xc8\xf1\xea\xe0\xeb\xe0",
    "\xd1\xef\xeb\xe8\xed - \xc2\xfb\xf5\xee\xe4\xe0 \xed\xe5\xf2",
    "\xc4\xc4\xd2 - \xd7\xf2\xee \xf2\xe0\xea\xee\xe5 \xee\xf1\xe5\xed\xfc",
};
// The order counts here: the guessing test hears the first title, then the first two, and so on,
// and expects confidence at a fixed number.
const QList<QByteArray> kKorean = {
    "\xbe\xc6\xc0\xcc\xc0\xaf - \xc1\xc1\xc0\xba \xb3\xaf",
    "\xb9\xe6\xc5\xba\xbc\xd2\xb3\xe2\xb4\xdc - \xba\xbd\xb3\xaf",
    "\xba\xf2\xb9\xf0 - \xb0\xc5\xc1\xfe\xb8\xbb",
};
// The literals are broken after some escapes because a hex escape takes in all hex digits that
// follow it. "\x89F" would be one oversized value, not the byte 0x89 and the letter F.
const QList<QByteArray> kJapanese = {
    "\x89"
    "F\x91\xbd\x93"
    "c\x83q\x83J\x83\x8b - First Love",
    "\x83X\x83s\x83"
    "b\x83"
    "c - \x83\x8d\x83r\x83\x93\x83\x5c\x83\x93",
    "\x8f\xbc\x94"
    "C\x92J\x97R\x8e\xc0 - \x8ft\x82\xe6\x81"
    "A\x97\x88\x82\xa2",
};
const QList<QByteArray> kLatin1 = {
    "Mot\xf6rhead - Ace of Spades",
    "Bj\xf6rk - J\xf3ga",
    "Sigur R\xf3s - Hopp\xedpolla",
};

// One title in its raw bytes, the encoding set for the station, which may be empty or unknown, and
// the text that must come out.
struct DecodeCase {
    const char* name;
    QByteArray raw;
    QByteArray encoding;
    const char* text;  // UTF-8
};

class DecodeTitle : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTitle, ReadsTheBytesInTheStationsEncoding) {
    EXPECT_EQ(decodeTitle(GetParam().raw, GetParam().encoding), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTitle,
    ::testing::Values(DecodeCase{"Windows1251", kCyrillic[0], "windows-1251",
                                 "\u041a\u0438\u043d\u043e - \u0413\u0440\u0443\u043f\u043f\u0430 "
                                 "\u043a\u0440\u043e\u0432\u0438"},
                      DecodeCase{"Koi8R", "\xeb\xc9\xce\xcf", "KOI8-R", "\u041a\u0438\u043d\u043e"},
                      DecodeCase{"Cp949", kKorean[0], "EUC-KR",
                                 "\uc544\uc774\uc720 - \uc88b\uc740 \ub0a0"},
                      DecodeCase{"ShiftJis", kJapanese[0], "Shift_JIS",
                                 "\u5b87\u591a\u7530\u30d2\u30ab\u30eb - First Love"},
                      DecodeCase{"Latin1AsWindows1252", kLatin1[0], "windows-1252",
                                 "Mot\u00f6rhead - Ace of Spades"},
                      DecodeCase{"Windows1252Dash", "Beyonc\xe9 \x96 Halo", "windows-1252",
                                 "Beyonc\u00e9 \u2013 Halo"},
                      DecodeCase{"Windows1250", "Lucie B\xedl\xe1 - \xc8\xed je to vina",
                                 "windows-1250", "Lucie B\u00edl\u00e1 - \u010c\u00ed je to vina"},
                      // UTF-8 is UTF-8 whatever the station's encoding.
                      DecodeCase{"Utf8WinsOverTheChoice", "Caf\xc3\xa9 \xd0\x9a", "windows-1251",
                                 "Caf\u00e9 \u041a"},
                      DecodeCase{"UnknownEncodingFallsBack", kLatin1[1], "no-such-encoding",
                                 "Bj\u00f6rk - J\u00f3ga"},
                      DecodeCase{"NoEncodingFallsBack", kLatin1[1], "", "Bj\u00f6rk - J\u00f3ga"},
                      // A cut UTF-8 sequence is not UTF-8.
                      DecodeCase{"TruncatedUtf8", "Caf\xc3", "windows-1252", "Caf\u00c3"}),
    CaseName());

// Titles in the order heard, and how many of them it takes until the guess must be confident.
struct GuessCase {
    const char* name;
    QList<QByteArray> titles;
    QByteArray encoding;
    int confidentAfter;  // titles
};

class GuessTitleEncoding : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessTitleEncoding, IsConfidentAfterAFewTitles) {
    const GuessCase& c = GetParam();
    // Guesses afresh from a growing prefix of the list. Confidence has to start exactly at
    // confidentAfter and last to the end: the Cyrillic list must be unsure at 1 and 2 and sure at
    // 3 and 4. Before that point the name is not compared, only printed on failure.
    for (qsizetype n = 1; n <= c.titles.size(); ++n) {
        const EncodingGuess guess = guessTitleEncoding(c.titles.first(n));
        SCOPED_TRACE(n);
        EXPECT_EQ(guess.confident, n >= c.confidentAfter) << guess.name.constData();
        if (guess.confident) {
            EXPECT_EQ(guess.name, c.encoding);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GuessTitleEncoding,
                         ::testing::Values(GuessCase{"Cyrillic", kCyrillic, "windows-1251", 3},
                                           GuessCase{"Korean", kKorean, "EUC-KR", 2},
                                           GuessCase{"Japanese", kJapanese, "Shift_JIS", 2},
                                           GuessCase{"Latin1", kLatin1, "windows-1252", 2}),
                         CaseName());

// The parameterised runs are registered under the prefix "Cases/", so this plain test can share
// the suite name without clashing with their fixture class.
TEST(GuessTitleEncoding, NothingHeardGuessesNothing) {
    EXPECT_FALSE(guessTitleEncoding({}).confident);
}

// The user's choice wins; without one the titles read as Windows-1252 until
// the guess is confident, which is then kept and shown to the editor.
TEST(StationTitles, ChoiceThenGuessThenKeptGuess) {
    // Declared first and so destroyed last: the directory has to outlive the objects that keep
    // their file in it.
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("orvanta.conf")), QString());
    StationTitles titles(preferences);
    const QString station = QStringLiteral("http://127.0.0.1:9/cyrillic.pls");
    titles.setStation(station);

    // fromLatin1 can stand for Windows-1252 here because the letters of this title are bytes from
    // 0xA0 up, where the two encodings agree.
    EXPECT_EQ(titles.decodeTitle(kCyrillic[0]), QString::fromLatin1(kCyrillic[0]));
    EXPECT_FALSE(preferences.titleEncoding(station));
    // Called for its effect alone: the title counts as the second one heard, and two are still too
    // few for this list.
    titles.decodeTitle(kCyrillic[1]);
    EXPECT_FALSE(preferences.titleEncoding(station));
    // The title that makes the guess confident is itself read in the guessed encoding, not just
    // those after it. From then on the preferences hold the entry, marked as guessed.
    EXPECT_EQ(titles.decodeTitle(kCyrillic[2]), decodeTitle(kCyrillic[2], "windows-1251"));
    ASSERT_TRUE(preferences.titleEncoding(station));
    EXPECT_EQ(preferences.titleEncoding(station)->encoding, QByteArray("windows-1251"));
    EXPECT_TRUE(preferences.titleEncoding(station)->guessed);

    // Kept across a restart, in the array the user may edit.
    Preferences again(preferences.filePath(), QString());
    // This object has heard no titles, and one would be too few to guess from. Reading its first
    // title right shows that the encoding came from the file.
    StationTitles later(again);
    later.setStation(station);
    EXPECT_EQ(later.decodeTitle(kCyrillic[3]), decodeTitle(kCyrillic[3], "windows-1251"));

    // A choice of the user's, for another station.
    const QString korean = QStringLiteral("http://127.0.0.1:9/korean.pls");
    // The last argument says whether the encoding was guessed. False marks a choice of the user's,
    // as the list read back at the end shows.
    again.setTitleEncoding(korean, "EUC-KR", false);
    later.setStation(korean);
    EXPECT_EQ(later.decodeTitle(kKorean[2]), decodeTitle(kKorean[2], "EUC-KR"));
    // Valid UTF-8 is read as UTF-8 even where the user chose another encoding.
    EXPECT_EQ(later.decodeTitle("Caf\xc3\xa9"), QString::fromUtf8("Caf\u00e9"));
    const Preferences reread(preferences.filePath(), QString());
    EXPECT_EQ(
        reread.values().titleEncodings,
        (QList<TitleEncodingSetting>{{station, "windows-1251", true}, {korean, "EUC-KR", false}}));
}

// The recorder reads each title on its own thread, usually before the window
// does, from what it was told of the station; both read every title alike,
// the one that makes the guess confident too, whether the encoding was
// guessed now, kept from before or chosen.
TEST(StationTitles, TheRecorderReadsEachTitleAsTheWindowDoes) {
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("orvanta.conf")), QString());
    const QString kept = QStringLiteral("http://127.0.0.1:9/kept.pls");
    preferences.setTitleEncoding(kept, "windows-1251", true);
    const QString chosen = QStringLiteral("http://127.0.0.1:9/chosen.pls");
    preferences.setTitleEncoding(chosen, "EUC-KR", false);
    FakeRecorder recorder;
    // Keeps a pointer to the recorder, so the recorder is declared before it and destroyed after
    // it.
    StationTitles window(preferences, &recorder);
    // Stands for the recorder's thread. It is given nothing but the raw titles and what the window
    // told the fake recorder, so it has to come to the same guess by itself.
    TitleGuesser recorderReads;
    // One station still to be guessed, one with a kept guess, one with a choice, and another new
    // one. The Latin-1 station has to stay last, as the checks after the loop look at the encoding
    // told for it and pick it by index 3.
    const struct {
        QString address;
        QList<QByteArray> titles;
    } stations[] = {
        {QStringLiteral("http://127.0.0.1:9/new.pls"), kCyrillic},
        {kept, kCyrillic},
        {chosen, kKorean},
        {QStringLiteral("http://127.0.0.1:9/latin.pls"), kLatin1},
    };
    for (const auto& station : stations) {
        SCOPED_TRACE(station.address.toStdString());
        window.setStation(station.address);
        EXPECT_EQ(recorder.titleAddress, station.address);
        // The list is heard twice so that titles both before and after the moment of confidence
        // are compared: the Cyrillic one gives eight readings, with the guess settled at the
        // third.
        for (const QByteArray& raw : station.titles + station.titles) {
            // Read before the window decodes the same title, so the recorder works with the
            // encoding it was told before this title. Swapping the two calls would hide a guess
            // that reaches the recorder one title late.
            const QString recorded =
                recorderReads.read(recorder.titleAddress, raw, recorder.titleEncoding);
            EXPECT_EQ(window.decodeTitle(raw), recorded) << raw.toHex().constData();
        }
    }
    EXPECT_EQ(recorder.titleEncoding, QByteArray("windows-1252"));

    // A choice made in the editor while the station plays reaches the recorder
    // before the next title.
    preferences.setTitleEncoding(stations[3].address, "windows-1250", false);
    // The window learns of the edit through this call and passes the new encoding to the recorder.
    // The byte 0xC8 in the next title is a different letter in Windows-1250 and Windows-1252, so
    // the wanted text proves that the choice has replaced the guess.
    window.encodingsChanged();
    const QByteArray next = "Lucie B\xedl\xe1 - \xc8\xed je to vina";
    const QString recorded =
        recorderReads.read(recorder.titleAddress, next, recorder.titleEncoding);
    EXPECT_EQ(recorded, QString::fromUtf8("Lucie B\u00edl\u00e1 - \u010c\u00ed je to vina"));
    EXPECT_EQ(window.decodeTitle(next), recorded);
}

// Metadata blocks follow every `interval` bytes of audio; they are cut
// anywhere by the network.
TEST(IcyMetadataReader, FindsEachTitleWhereverTheBytesAreCut) {
    // Builds a block: a length byte that counts units of 16 bytes, then the text padded with zero
    // bytes to a full unit. A text of 17 bytes gets 15 more and the length 2; the outer % 16 keeps
    // a text that already fills its units from getting 16 needless ones.
    const auto block = [](const QByteArray& text) {
        QByteArray padded = text;
        padded.append((16 - padded.size() % 16) % 16, '\0');
        return QByteArray(1, static_cast<char>(padded.size() / 16)) + padded;
    };
    // As long as the interval given to the reader below. If the two differed, the reader would
    // take audio for a length byte.
    const QByteArray audio(5, 'a');
    // Besides plain titles the stream holds an empty block, a key in lower case, a block with a
    // StreamUrl alone and an empty title.
    const QByteArray stream = audio + block("StreamTitle='" + kCyrillic[0] + "';StreamUrl='x';") +
                              audio + QByteArray(1, '\0') + audio +
                              block("streamtitle='It''s - A';") + audio + block("StreamUrl='u';") +
                              audio + block("StreamTitle='';") + audio;
    // Just two of the five blocks yield a title. The apostrophes inside the second one stay, since
    // a value ends at an apostrophe followed by a semicolon.
    const QList<QByteArray> expected = {kCyrillic[0], "It''s - A"};
    // One byte at a time cuts the stream at each possible place, 3 and 7 line up neither with the
    // interval of 5 nor with the units of 16, and the last size feeds everything in one call.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), stream.size()}) {
        SCOPED_TRACE(piece);
        IcyMetadataReader reader(5);
        QList<QByteArray> titles;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            // The last piece is cut down to what remains, because sliced requires its range to lie
            // within the view.
            titles +=
                reader.feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        }
        EXPECT_EQ(titles, expected);
    }
}

TEST(IcyMetadata, TagTextIsWhatTheDemuxerMakesOfTheBytes) {
    // An empty tag means that no title gets through, which also holds for a text of nothing but
    // blanks.
    const struct {
        QByteArray raw;
        std::optional<QString> tag;
    } cases[] = {
        {kCyrillic[0], QString::fromLatin1(kCyrillic[0])},
        {"Caf\xc3\xa9", QString::fromUtf8("Caf\u00e9")},
        // Windows-1250's "š" is Windows-1252's too; its "ť" is a byte that
        // Windows-1252 leaves undefined, and the demuxer drops the title.
        {"Pr\xedli\x9a", QString::fromUtf8("Pr\u00edli\u0161")},
        {"\x9dukot", std::nullopt},
        {"\x83\x8f\x83\x8b", std::nullopt},  // Shift-JIS
        {"Trailing \t ", QStringLiteral("Trailing")},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(icyTagText(c.raw), c.tag) << c.raw.toHex().toStdString();
    }
    // The pair of apostrophe and semicolon ends the value. Without the semicolon the rest of the
    // text is taken, and the apostrophe stays in it. A block that lacks the key gives a null
    // array, which is a stronger demand than an empty one.
    EXPECT_EQ(icyStreamTitle("StreamTitle='A';"), QByteArray("A"));
    EXPECT_EQ(icyStreamTitle("StreamTitle='A'"), QByteArray("A'"));
    EXPECT_TRUE(icyStreamTitle("StreamUrl='A';").isNull());
}

}  // namespace

namespace {

// What the station editor's choice leaves in the preferences.
TEST(ChooseTitleEncoding, AChoiceIsKeptAndAutomaticKeepsOnlyAGuess) {
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("orvanta.conf")), QString());
    const QString a = QStringLiteral("http://127.0.0.1:9/a.pls");
    const QString b = QStringLiteral("http://127.0.0.1:9/b.pls");
    // Reads the list afresh at each call, so a check sees the entries as the last choice left
    // them.
    const auto entries = [&preferences] { return preferences.values().titleEncodings; };

    // An empty encoding stands for the automatic setting. It leaves a guess in place but removes a
    // choice; a choice in turn replaces the guess and clears its mark.
    preferences.setTitleEncoding(a, "windows-1251", true);
    chooseTitleEncoding(preferences, a, a, QByteArray());
    EXPECT_EQ(entries(), (QList<TitleEncodingSetting>{{a, "windows-1251", true}}));
    chooseTitleEncoding(preferences, a, a, "KOI8-R");
    EXPECT_EQ(entries(), (QList<TitleEncodingSetting>{{a, "KOI8-R", false}}));
    chooseTitleEncoding(preferences, a, a, QByteArray());
    EXPECT_TRUE(entries().isEmpty());

    chooseTitleEncoding(preferences, a, a, "Big5");
    // The second argument is the station's address before the edit and the third the one after it,
    // so a choice moves along and leaves nothing under the old address.
    chooseTitleEncoding(preferences, a, b, "Big5");
    EXPECT_EQ(entries(), (QList<TitleEncodingSetting>{{b, "Big5", false}}));
    // A guess does not move along. With the address changed and the setting automatic, the entry
    // for the old address goes and the new one gets none, while other stations keep theirs.
    preferences.setTitleEncoding(a, "GBK", true);
    chooseTitleEncoding(preferences, a, QStringLiteral("http://127.0.0.1:9/c.pls"), QByteArray());
    EXPECT_EQ(entries(), (QList<TitleEncodingSetting>{{b, "Big5", false}}));
}

}  // namespace
