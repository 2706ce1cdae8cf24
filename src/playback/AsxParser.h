#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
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
//
// The older reference form, a "[Reference]" section (any letter case) with
// lines "Ref1=address", is read as well: every key that begins with "Ref"
// gives its value, blanks around "=" dropped.
QStringList parseAsxServers(QByteArrayView body, const QUrl& base);

// An entry of an ASX playlist: a server, or (an <entryref href>) the
// address of another ASX playlist whose entries stand in its place.
struct AsxEntry {
    QString address;
    bool reference = false;

    bool operator==(const AsxEntry&) const = default;
};

// The <ref> and <entryref> entries in document order, resolved as above.
QList<AsxEntry> parseAsxEntries(QByteArrayView body, const QUrl& base);

// The text begins as the reference form, after a byte-order mark and blanks.
bool isAsxReferenceText(QByteArrayView body);
