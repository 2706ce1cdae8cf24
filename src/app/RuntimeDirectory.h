#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Where the user's private run-time files live, or why no place is usable.
struct RuntimeDirectory {
    std::string path;   // empty when none is usable
    std::string error;  // why, when path is empty
};

// The places to look, so tests can point them at directories of their own.
struct RuntimeDirectoryCandidates {
    std::optional<std::string> xdgRuntimeDir;  // $XDG_RUNTIME_DIR, when set
    std::string runUserRoot = "/run/user";
    std::string tmpRoot = "/tmp";
};

// $XDG_RUNTIME_DIR when it is a private directory of uid, else <runUserRoot>/<uid>
// when it is one, else <tmpRoot>/orvanta-<uid>, created with mode 0700 when absent.
// A candidate that is a symlink, not a directory, owned by someone else or
// writable by others is passed over; the last one is never replaced.
RuntimeDirectory chooseRuntimeDirectory(const RuntimeDirectoryCandidates& candidates, uid_t uid);

// The candidates of this process: its environment and the standard places.
RuntimeDirectoryCandidates runtimeDirectoryCandidatesFromEnvironment();

// Empty when path names a directory of uid that nobody else can write to;
// otherwise why not. The last component must not be a symlink.
std::string checkPrivateDirectory(const std::string& path, uid_t uid);

// The same checks on a directory already opened as fd; path only names it in the answer.
std::string checkPrivateDirectory(int fd, const std::string& path, uid_t uid);
