/*
 * Writes each UTF-16 unit low byte first, then two zero bytes: "A" becomes 41 00 00 00.
 */
#include "config/RegistryHive.h"

QByteArray registryStringData(const QString& text) {
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        data += static_cast<char>(c.unicode() & 0xFF);
        data += static_cast<char>(c.unicode() >> 8);
    }
    data.append(2, '\0');
    return data;
}
