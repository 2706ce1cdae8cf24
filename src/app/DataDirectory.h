#pragma once

#include <QString>

#include <string_view>

// Orvanta's own data directory, where a start from the application menu
// keeps its stations, settings, playlist and command files instead of the
// directory the menu happens to start it in.

// $XDG_DATA_HOME/orvanta, or ~/.local/share/orvanta when XDG_DATA_HOME is
// unset, empty or relative (the standard ignores a relative one). Empty when
// neither an absolute XDG_DATA_HOME nor a home directory is known.
QString dataDirectoryPath(std::string_view xdgDataHome, std::string_view home);
QString dataDirectoryPathFromEnvironment();

// Creates path when absent (0700), gives it an empty stations file and
// default settings when they are missing, and makes it the working
// directory. Files already there are left as they are. A directory of ours
// that other users can write to is made 0700 first; a symbolic link is
// followed only to a directory of ours that no one else can write to. False
// with *error when the directory cannot be made the working directory;
// *refused (when given) then tells whether it was refused as another user's
// or as open to others, rather than missing or unusable.
bool enterDataDirectory(const QString& path, QString* error, bool* refused = nullptr);
