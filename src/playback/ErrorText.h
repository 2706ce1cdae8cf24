#pragma once

#include <QString>

// address without its user name, password and query, fit to be shown or
// logged: "http://user:secret@host:8000/live?token=1" gives
// "http://host:8000/live".
QString addressWithoutSecrets(const QString& address);

// text with every address in it ("scheme://...") stripped the same way.
QString withoutSecrets(const QString& text);
