/*
 * Cuts UTF-16 text or raw bytes into lines with one shared template; the unit overloads give the
 * search characters the element type of each view.
 */
#include "common/TextLines.h"

namespace {

constexpr QChar unit(QStringView, char16_t c) {
    return QChar(c);
}

constexpr char unit(QByteArrayView, char16_t c) {
    return static_cast<char>(c);
}

template <typename View>
QList<View> split(View text) {
    const auto lf = unit(text, u'\n');
    const auto cr = unit(text, u'\r');
    QList<View> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(lf, start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        // "a\r\nb" finds end 2, cut back to 1, and next 3. end > start keeps the look-back inside
        // the current line.
        if (end < 0) {
            end = text.size();
        } else if (end > start && text.at(end - 1) == cr) {
            --end;
        }
        lines.append(text.sliced(start, end - start));
        start = next;
    }
    return lines;
}

}  // namespace

QList<QStringView> splitTextLines(QStringView text) {
    return split(text);
}

QList<QByteArrayView> splitTextLines(QByteArrayView text) {
    return split(text);
}
