#pragma once

#include <QString>
#include <QStringList>

// The name service as directory discovery needs it. Both calls block and run
// on a worker thread; an answer that could not be had is an empty list.
class ServerResolver {
public:
    virtual ~ServerResolver() = default;
    // The targets of the SRV records of name, without a trailing dot.
    virtual QStringList serviceTargets(const QString& name) = 0;
    // The host names of the addresses name resolves to, each found by a
    // reverse lookup, without duplicates.
    virtual QStringList reverseNames(const QString& name) = 0;
};

// The C library's resolver.
class SystemServerResolver final : public ServerResolver {
public:
    QStringList serviceTargets(const QString& name) override;
    QStringList reverseNames(const QString& name) override;
};
