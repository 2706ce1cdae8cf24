/*
 * Each lookup is logged with its record type and answered from that type's table; a name without
 * an entry gives an empty list, as QMap::value() returns a default.
 */
#pragma once

#include "directory/ServerResolver.h"

#include <QMap>

// Answers name lookups from tables; records what was asked.
class FakeServerResolver : public ServerResolver {
public:
    QStringList serviceTargets(const QString& name) override {
        asked.append(QStringLiteral("SRV ") + name);
        return srv.value(name);
    }
    QStringList reverseNames(const QString& name) override {
        asked.append(QStringLiteral("PTR ") + name);
        return reverse.value(name);
    }

    QMap<QString, QStringList> srv;
    QMap<QString, QStringList> reverse;
    QStringList asked;
};
