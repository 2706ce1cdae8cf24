#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The name of the command file, looked for in the data directory.
inline constexpr char kCommandFileName[] = "command";

// Takes the command file at path: reads its first line (the line end, LF or
// CR LF, not part of it) and removes the file with a direct file-system call.
//
// A writer takes no lock, so a file that is empty, or whose first line has no
// line end yet, is left for a later call while it was modified less than a
// second before (or after) now; after that it is taken as it is. Nothing is
// returned when there is no regular file to read, when it is left for later,
// or when it cannot be removed (its command would otherwise run at every tick).
// A symlink, or a file owned by another user than the one we run as, is
// neither read nor removed. With accept, a line it refuses is left in place
// for a later call, and nothing is returned.
// A file is at path that was modified shortly before (or after) now, so a
// later takeCommandFile() may still take it. One that stays untaken longer is
// left alone until it changes again.
bool commandFileAwaits(std::chrono::system_clock::time_point now, const std::string& path);

std::optional<QString> takeCommandFile(std::chrono::system_clock::time_point now,
                                       const std::string& path,
                                       const std::function<bool(const QString&)>& accept = {});
