#pragma once

#include <QString>

// The reverse-DNS name shared by the desktop entry, the metainfo and the
// icon; desktops match windows, notifications and media controls to it.
inline QString applicationId() {
    return QStringLiteral(ORVANTA_APP_ID);
}
