/*
 * Wraps a tooltip in escaped markup only when Qt would otherwise parse it.
 */
#include "tray/TrayText.h"

#include <QTextDocument>

QString tipShownAsWritten(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}
