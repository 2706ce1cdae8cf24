#pragma once

#include <QStringList>

#include <cstdio>

class DirectoryConnection;

// `orvanta --find WORDS...`: searches the directory for the words and prints
// one line a station (name, country code, codec, bitrate, address, tab-
// separated) on out; 0 then. With no answer, one line on err and 1.
int runFindCommand(DirectoryConnection& directory, const QStringList& words, std::FILE* out,
                   std::FILE* err);

// The words after --find when it is the first argument, else nullopt-like
// empty with isFind false.
struct FindArguments {
    bool isFind = false;
    QStringList words;
};
FindArguments findArguments(int argc, const char* const* argv);
