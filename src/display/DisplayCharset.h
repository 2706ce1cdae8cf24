#pragma once

#include <QByteArray>
#include <QStringView>

// Text as the character display can show it, one byte per cell and never a
// control byte: printable ASCII and the printable Latin-1 letters and signs
// stay as their Latin-1 byte; every other character is written in Latin
// letters as far as a transliteration (any script to Latin, then to ASCII)
// knows how ("Кино" gives "Kino", "東京" "dong jing", "–" "-"), and as "?"
// where it does not. Controls become spaces; marks and format characters that
// occupy no cell of their own are left out. Text already mapped comes back
// unchanged. Safe to call from any thread.
QByteArray displayCells(QStringView text);
