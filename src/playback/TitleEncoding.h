#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The encodings a station's titles may be sent in. A title that is valid
// UTF-8 is always UTF-8; any other is decoded with the station's encoding,
// chosen by the user or guessed from the titles it has sent.

struct TitleEncodingChoice {
    QByteArray name;  // the IANA name, as stored
    QString label;    // as the station editor offers it
};

// The encodings offered in the station editor, in that order.
const QList<TitleEncodingChoice>& titleEncodingChoices();

// What a title is read as while nothing better is known.
inline const QByteArray kFallbackTitleEncoding = QByteArrayLiteral("windows-1252");

// The editor's label for an encoding name; the name itself when unknown.
QString titleEncodingLabel(const QByteArray& name);

bool isValidUtf8(const QByteArray& bytes);

// Valid UTF-8 as UTF-8; anything else in encoding, or in the fallback when
// encoding is empty or unknown. Bytes the encoding has no character for
// become U+FFFD.
QString decodeTitle(const QByteArray& raw, const QByteArray& encoding);

struct EncodingGuess {
    QByteArray name;  // one of titleEncodingChoices(); empty when nothing fits
    bool confident = false;
};

// The encoding of a station's titles, from all the titles it sent that were
// not valid UTF-8. It is confident once at least two titles were seen and
// the best of the offered encodings clearly leads the next one.
EncodingGuess guessTitleEncoding(const QList<QByteArray>& titles);

// One reader's titles of each station, as the station sent them: a title
// that is not UTF-8 is read in the encoding kept for the station, else in the
// guess from every such title this reader has heard of it once that guess is
// confident, else in the fallback. Readers fed the same titles read them alike.
class TitleGuesser {
public:
    // kept: the station's encoding, empty when none; *confident (when not
    // null) is set to a guess that became confident with this title.
    QString read(const QString& address, const QByteArray& raw, const QByteArray& kept,
                 QByteArray* confident = nullptr);

private:
    QHash<QString, QList<QByteArray>> m_heard;
};
