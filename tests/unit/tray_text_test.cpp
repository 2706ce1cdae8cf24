/*
 * Checks that a title reaches the reader of a tooltip character for character. The helper applies
 * Qt's own rich-text test and renders markup down to plain text, so the comparison is with what is
 * displayed, not with the escaped string. Text that Qt would not take for markup must come back
 * untouched.
 */
#include "tray/TrayText.h"

#include <gtest/gtest.h>
#include <QTextDocument>

namespace {

// What a Qt tooltip shows for text: rich text when it looks like markup.
QString shown(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

TEST(TrayText, ATooltipShowsATitleExactlyAsWritten) {
    const QString titles[] = {
        QStringLiteral("Artist - Title"),
        QStringLiteral("Rock & Roll - <Live>"),
        QStringLiteral("<b>Bold</b> - <i>title</i>"),
        QStringLiteral("<img src=\"http://127.0.0.1/x.png\"> Band - Song"),
        QStringLiteral("<qt>Q &amp; A"),
        QStringLiteral("<table><tr><td>x</td></tr></table>"),
        QStringLiteral("Orvanta is ready."),
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(shown(tipShownAsWritten(title)), title);
    }
}

TEST(TrayText, PlainTextStaysUnchanged) {
    // "A & B < C" has special characters but no tag. Escaping it would put a literal "&amp;" on
    // screen, since Qt shows it as plain text.
    for (const QString& text : {QStringLiteral("Artist - Title"), QStringLiteral("A & B < C")}) {
        EXPECT_EQ(tipShownAsWritten(text), text);
    }
}

}  // namespace
