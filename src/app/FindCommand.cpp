/*
 * Searches the station directory from the command line. findArguments picks out the words, and
 * runFindCommand turns them into one query, fetches a single reply, parses it and prints the
 * stations found. Results and errors go to separate streams.
 */
#include "app/FindCommand.h"

#include "directory/DirectoryConnection.h"
#include "directory/DirectoryStation.h"

#include <string_view>

FindArguments findArguments(int argc, const char* const* argv) {
    FindArguments arguments;
    // Only the first argument is tested, so "PLAY --find jazz" is no search.
    if (argc < 2 || std::string_view(argv[1]) != "--find") {
        return arguments;
    }
    arguments.isFind = true;
    for (int i = 2; i < argc; ++i) {
        arguments.words.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

int runFindCommand(DirectoryConnection& directory, const QStringList& words, std::FILE* out,
                   std::FILE* err) {
    DirectoryQuery query;
    query.name = words.join(u' ').trimmed();
    const MemoryReply reply = directory.get(directorySearchPath(query));
    if (!reply.ok) {
        std::fprintf(err, "orvanta: %s\n", qPrintable(reply.failure));
        return 1;
    }
    const DirectoryPage page = parseDirectoryStations(reply.body);
    // A reply that arrived can still fail to parse, so this is checked apart from the transfer and
    // ends with the same status.
    if (!page.error.isEmpty()) {
        std::fprintf(err, "orvanta: %s\n", qPrintable(page.error));
        return 1;
    }
    for (const DirectoryStation& station : page.stations) {
        const QString line = QStringList{station.name, station.countryCode, station.codec,
                                         QString::number(station.bitrate), station.address}
                                 .join(u'\t');
        std::fprintf(out, "%s\n", line.toUtf8().constData());
    }
    std::fflush(out);
    return 0;
}
