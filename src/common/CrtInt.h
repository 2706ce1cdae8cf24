#pragma once

#include <QStringView>

// The number at the start of text as the C runtime's _wtoi reads it: white
// space, one sign, then digits; 0 when there are no digits, and the int
// range's bound when the digits go past it.
int wtoi(QStringView text);
