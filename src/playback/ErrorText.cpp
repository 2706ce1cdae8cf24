#include "playback/ErrorText.h"

#include <QRegularExpression>
#include <QUrl>

QString addressWithoutSecrets(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
    }
    // An address that breaks the rules (a "/" or "?" in a password) is cut by
    // hand: everything up to its last "@" may be a secret.
    QString text = address;
    const qsizetype authority = text.indexOf(QLatin1String("://"));
    const qsizetype start = authority < 0 ? 0 : authority + 3;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (authority >= 0 && at >= start) {
        text.remove(start, at + 1 - start);
    }
    const qsizetype query = text.indexOf(QLatin1Char('?'), start);
    if (query >= 0) {
        text.truncate(query);
    }
    return text;
}

QString withoutSecrets(const QString& text) {
    // Punctuation that ends a sentence does not end the address.
    static const QRegularExpression address(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]*[^\s"'<>,.;:)])"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : address.globalMatch(text)) {
        result += QStringView(text).mid(done, match.capturedStart() - done);
        result += addressWithoutSecrets(match.captured());
        done = match.capturedEnd();
    }
    result += QStringView(text).mid(done);
    return result;
}
