#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QUrl>

// The servers of an ASX playlist: the href of every <ref> element, in
// document order, with relative entries resolved against base. Element and
// attribute names match in any letter case.
//
// ASX files in use are often not well-formed XML: bare "&" in addresses, end
// tags in another letter case than their start tags, unquoted attribute
// values. So the text is not parsed as XML but scanned for ref start tags
// outside comments; an href value may be quoted with " or ' or not at all,
// and the five predefined and the numeric character references in it are
// decoded. The text is UTF-8 when its bytes are valid UTF-8, else Latin-1.
QStringList parseAsxServers(QByteArrayView body, const QUrl& base);
