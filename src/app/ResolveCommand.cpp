/*
 * Handles the command line of `--resolve` and prints the servers found, one a line, without
 * starting playback.
 */
#include "app/ResolveCommand.h"

#include "playback/PlaylistFetch.h"

#include <string_view>

ResolveArguments resolveArguments(int argc, const char* const* argv) {
    ResolveArguments arguments;
    if (argc < 2 || std::string_view(argv[1]) != "--resolve") {
        return arguments;
    }
    arguments.isResolve = true;
    // The count is tested first, so argv[2] is not read when it is the terminating null pointer.
    // An empty address counts as wrong usage too.
    arguments.usage = argc != 3 || std::string_view(argv[2]).empty();
    if (!arguments.usage) {
        arguments.address = QString::fromLocal8Bit(argv[2]);
    }
    return arguments;
}

int runResolveCommand(Downloader& downloader, const QString& address, std::FILE* out,
                      std::FILE* err) {
    const ResolvedAddress resolved = resolveAddress(downloader, address, QString());
    if (const QString reason = nothingToPlay(resolved); !reason.isEmpty()) {
        std::fprintf(err, "orvanta: %s\n", reason.toUtf8().constData());
        return 1;
    }
    // The lists run parallel by index; where playable is shorter, value() gives false and the
    // server is skipped.
    for (qsizetype i = 0; i < resolved.servers.size(); ++i) {
        if (resolved.playable.value(i)) {
            const QString line = resolved.servers.at(i) + u'\t' + resolved.titles.value(i);
            std::fprintf(out, "%s\n", line.toUtf8().constData());
        }
    }
    std::fflush(out);
    return 0;
}
