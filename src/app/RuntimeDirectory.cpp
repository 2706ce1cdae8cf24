/*
 * Picks a directory for run-time files that belongs to the user and that nobody else can write to.
 * The candidates are tried in order, each through checkPrivateDirectory(), and the first that
 * passes wins. Reasons for refusal are gathered along the way and returned only when no candidate
 * is left.
 */
#include "app/RuntimeDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string describeErrno(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

}  // namespace

std::string checkPrivateDirectory(const std::string& path, uid_t uid) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        return describeErrno(path, errno);
    }
    // Tested by itself for the sake of a clear message; the open below would refuse the link too,
    // but only with an errno text.
    if (S_ISLNK(link.st_mode)) {
        return path + ": is a symbolic link";
    }
    // The checks are made on the opened directory, so a swap after lstat is caught.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return describeErrno(path, errno);
    }
    std::string problem = checkPrivateDirectory(fd, path, uid);
    ::close(fd);
    return problem;
}

std::string checkPrivateDirectory(int fd, const std::string& path, uid_t uid) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return describeErrno(path, errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return path + ": not a directory";
    }
    if (st.st_uid != uid) {
        return path + ": owned by another user";
    }
    // Only write permission counts: mode 0755 passes, 0775 and 0757 do not.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path + ": writable by other users";
    }
    return {};
}

RuntimeDirectory chooseRuntimeDirectory(const RuntimeDirectoryCandidates& candidates, uid_t uid) {
    std::string refusals;
    // Adds each refusal to the list, separated by "; ", so the final error names every candidate
    // that was turned down.
    const auto tryCandidate = [&](const std::string& path) {
        std::string problem = checkPrivateDirectory(path, uid);
        if (!problem.empty()) {
            refusals += (refusals.empty() ? "" : "; ") + problem;
        }
        return problem.empty();
    };

    if (candidates.xdgRuntimeDir && !candidates.xdgRuntimeDir->empty()) {
        const std::string& xdg = *candidates.xdgRuntimeDir;
        if (xdg.front() != '/') {
            refusals = xdg + ": not an absolute path";
        } else if (tryCandidate(xdg)) {
            return {xdg, {}};
        }
    }

    const std::string runUser = candidates.runUserRoot + '/' + std::to_string(uid);
    struct stat st {};
    // For uid 1000 this is /run/user/1000 by default. When it does not exist it is skipped without
    // a refusal, as systems without it are normal.
    if (::lstat(runUser.c_str(), &st) == 0 && tryCandidate(runUser)) {
        return {runUser, {}};
    }

    if (candidates.cacheRoot.empty() || candidates.cacheRoot.front() != '/') {
        refusals += (refusals.empty() ? "" : "; ") +
                    std::string("no cache directory: neither XDG_CACHE_HOME nor HOME is set");
        return {{}, refusals};
    }
    // The cache directory itself is made as the base directory rules ask, private.
    if (::mkdir(candidates.cacheRoot.c_str(), 0700) != 0 && errno != EEXIST) {
        refusals += (refusals.empty() ? "" : "; ") + describeErrno(candidates.cacheRoot, errno);
        return {{}, refusals};
    }
    const std::string fallback = candidates.cacheRoot + "/orvanta";
    // An existing entry is no error here, since mkdir does not tell what it is or whose;
    // tryCandidate() decides that next. Each mkdir makes one level only, so the parent of
    // cacheRoot has to exist.
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        refusals += (refusals.empty() ? "" : "; ") + describeErrno(fallback, errno);
        return {{}, refusals};
    }
    if (tryCandidate(fallback)) {
        return {fallback, {}};
    }
    return {{}, refusals};
}

RuntimeDirectoryCandidates runtimeDirectoryCandidatesFromEnvironment() {
    RuntimeDirectoryCandidates candidates;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR")) {
        candidates.xdgRuntimeDir = std::string(xdg);
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative path counts as not set, and the next source is tried: HOME, then the password
    // database. When none gives an absolute path, cacheRoot stays empty and
    // chooseRuntimeDirectory() reports it.
    if (cache != nullptr && cache[0] == '/') {
        candidates.cacheRoot = cache;
    } else if (home != nullptr && home[0] == '/') {
        candidates.cacheRoot = std::string(home) + "/.cache";
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir[0] == '/') {
        candidates.cacheRoot = std::string(user->pw_dir) + "/.cache";
    }
    return candidates;
}
