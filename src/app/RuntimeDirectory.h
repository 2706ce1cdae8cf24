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
    // The user's cache directory: $XDG_CACHE_HOME, or ~/.cache; empty when
    // neither is known.
    std::string cacheRoot;
};

// $XDG_RUNTIME_DIR when it is a private directory of uid, else <runUserRoot>/<uid>
// when it is one, else <cacheRoot>/orvanta, created with mode 0700 when absent
// (and the cache directory with it). A candidate that is a symlink, not a
// directory, owned by someone else or writable by others is passed over; the
// last one is never replaced. The last is the user's own, not a shared
// temporary directory, where another user could take the name first.
RuntimeDirectory chooseRuntimeDirectory(const RuntimeDirectoryCandidates& candidates, uid_t uid);

// The candidates of this process: its environment and the standard places.
RuntimeDirectoryCandidates runtimeDirectoryCandidatesFromEnvironment();

// Empty when path names a directory of uid that nobody else can write to;
// otherwise why not. The last component must not be a symlink.
std::string checkPrivateDirectory(const std::string& path, uid_t uid);

// The same checks on a directory already opened as fd; path only names it in the answer.
std::string checkPrivateDirectory(int fd, const std::string& path, uid_t uid);
