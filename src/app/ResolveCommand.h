#pragma once

#include <QString>

#include <cstdio>

class Downloader;

// `orvanta --resolve ADDRESS`: resolves the address as a play request does,
// with the same code, but keeps the answer in memory only, so it needs no
// display, no running copy and no data directory. Prints one line a server
// on out, in the order the player would try them (those it may play only),
// the address and the title the playlist gives it separated by a tab; 0
// then. When there is nothing to play, one line with the reason on err and 1.
int runResolveCommand(Downloader& downloader, const QString& address, std::FILE* out,
                      std::FILE* err);

// The address after --resolve when that is the first argument; isResolve
// false otherwise. usage is set when --resolve is not followed by exactly
// one address.
struct ResolveArguments {
    bool isResolve = false;
    bool usage = false;
    QString address;
};
ResolveArguments resolveArguments(int argc, const char* const* argv);
