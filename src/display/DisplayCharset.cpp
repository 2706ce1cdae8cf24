#include "display/DisplayCharset.h"

#include "common/ControlText.h"

#include <QChar>
#include <QList>
#include <QString>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace {

constexpr char kUnknown = '?';

bool isPrintableLatin1(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

bool takesNoCell(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
           category == QChar::Other_Format;
}

void appendCell(QByteArray& cells, char32_t c) {
    if (isPrintableLatin1(c)) {
        cells.append(static_cast<char>(c));
    } else if (isControlCharacter(c)) {
        cells.append(' ');
    } else if (!takesNoCell(c)) {
        cells.append(kUnknown);
    }
}

// The transliterator takes long to build (its rules cover every script), so
// it is built once, at the first text that needs it; one call at a time uses it.
class Transliteration {
public:
    Transliteration() {
        UErrorCode status = U_ZERO_ERROR;
        m_latin.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            m_latin.reset();
        }
    }

    // The characters in Latin letters; unchanged when there is no transliterator.
    QList<uint> toLatin(const QList<uint>& characters) {
        if (!m_latin) {
            return characters;
        }
        icu::UnicodeString text =
            icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(characters.constData()),
                                          static_cast<int32_t>(characters.size()));
        {
            const std::lock_guard lock(m_mutex);
            m_latin->transliterate(text);
        }
        return QStringView(text.getBuffer(), text.length()).toUcs4();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_latin;
};

Transliteration& transliteration() {
    static Transliteration instance;
    return instance;
}

}  // namespace

QByteArray displayCells(QStringView text) {
    QByteArray cells;
    cells.reserve(text.size());
    bool plain = true;
    for (const QChar c : text) {
        if (!isPrintableLatin1(c.unicode())) {
            plain = false;
            break;
        }
        cells.append(static_cast<char>(c.unicode()));
    }
    if (plain) {
        return cells;
    }
    cells.clear();
    // Composed first, so that a letter written with a combining accent that
    // Latin-1 holds stays that letter.
    const QList<uint> characters =
        text.toString().normalized(QString::NormalizationForm_C).toUcs4();
    for (qsizetype i = 0; i < characters.size();) {
        if (characters.at(i) <= 0xFF) {
            appendCell(cells, characters.at(i++));
            continue;
        }
        // A run of characters beyond Latin-1 is transliterated as one text,
        // which keeps the words of a script together.
        qsizetype end = i;
        while (end < characters.size() && characters.at(end) > 0xFF) {
            ++end;
        }
        for (const uint c : transliteration().toLatin(characters.mid(i, end - i))) {
            appendCell(cells, c);
        }
        i = end;
    }
    return cells;
}
