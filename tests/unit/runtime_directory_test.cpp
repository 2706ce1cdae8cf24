/*
 * Builds small directory trees and checks which one is picked as the runtime directory: the XDG
 * directory first, then the user's entry under the run-user root, then a fallback under the cache
 * root. Each test creates its tree, changes what it needs in the tree or the candidates, and then
 * asks for the choice. A successful choice has a path and an empty error; a failed one has an
 * empty path and an error that gives the reasons. One test instead reads the candidates from the
 * environment and has to put the variables back.
 */
#include "app/RuntimeDirectory.h"

#include <gtest/gtest.h>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Stand-ins for $XDG_RUNTIME_DIR, /run/user and ~/.cache, made fresh in the test's work dir.
struct Places {
    // The name must be unique within the work directory, because mkdir fails on a directory that
    // already exists. The root comes first in the loop since the others lie inside it. The
    // run-user entry and the cache fallback are left out, so a test that wants them beforehand
    // makes them itself.
    explicit Places(const std::string& name)
        : root(QDir::currentPath().toStdString() + "/rd-" + name) {
        for (const std::string& dir : {root, xdg(), runUserRoot(), cacheRoot()}) {
            EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0) << dir;
        }
        candidates.xdgRuntimeDir = xdg();
        candidates.runUserRoot = runUserRoot();
        candidates.cacheRoot = cacheRoot();
    }
    std::string xdg() const { return root + "/xdg"; }
    std::string runUserRoot() const { return root + "/run-user"; }
    std::string cacheRoot() const { return root + "/cache"; }
    // Built from uid at the time of the call, so changing uid changes this path too.
    std::string runUser() const { return runUserRoot() + '/' + std::to_string(uid); }
    std::string cacheFallback() const { return cacheRoot() + "/orvanta"; }
    void makeRunUser() const { EXPECT_EQ(::mkdir(runUser().c_str(), 0700), 0); }

    std::string root;
    uid_t uid = ::getuid();
    RuntimeDirectoryCandidates candidates;
};

TEST(RuntimeDirectory, TakesTheFirstUsablePlaceInOrder) {
    using Path = std::string (Places::*)() const;
    struct Case {
        const char* name;
        std::function<void(Places&)> arrange;
        // A pointer to the member function rather than a string, because the path depends on the
        // root of the tree that the loop makes for the case.
        Path expected;
    };
    const Case cases[] = {
        {"xdg-wins", [](Places& p) { p.makeRunUser(); }, &Places::xdg},
        {"unset-xdg",
         [](Places& p) {
             p.makeRunUser();
             // Unset here and empty in the next case are different states of the optional, and
             // both must lead on to the run-user entry.
             p.candidates.xdgRuntimeDir.reset();
         },
         &Places::runUser},
        {"empty-xdg",
         [](Places& p) {
             p.makeRunUser();
             p.candidates.xdgRuntimeDir = "";
         },
         &Places::runUser},
        {"relative-xdg",
         [](Places& p) {
             p.makeRunUser();
             p.candidates.xdgRuntimeDir = "xdg";
         },
         &Places::runUser},
        {"symlinked-xdg",
         [](Places& p) {
             p.makeRunUser();
             p.candidates.xdgRuntimeDir = p.root + "/xdg-link";
             // The link points to a directory that would be accepted under its own name, so the
             // link itself is what rules this candidate out.
             EXPECT_EQ(::symlink(p.xdg().c_str(), p.candidates.xdgRuntimeDir->c_str()), 0);
         },
         &Places::runUser},
        {"group-writable-xdg",
         [](Places& p) {
             p.makeRunUser();
             // chmod is not subject to the umask, so the group write bit is really set here, which
             // a mode passed to mkdir would not guarantee.
             EXPECT_EQ(::chmod(p.xdg().c_str(), 0770), 0);
         },
         &Places::runUser},
        {"xdg-is-a-file",
         [](Places& p) {
             p.makeRunUser();
             p.candidates.xdgRuntimeDir = p.root + "/file";
             EXPECT_EQ(::close(::creat(p.candidates.xdgRuntimeDir->c_str(), 0600)), 0);
         },
         &Places::runUser},
        {"no-run-user", [](Places& p) { p.candidates.xdgRuntimeDir.reset(); },
         &Places::cacheFallback},
        {"symlinked-run-user",
         [](Places& p) {
             p.candidates.xdgRuntimeDir.reset();
             EXPECT_EQ(::symlink(p.xdg().c_str(), p.runUser().c_str()), 0);
         },
         &Places::cacheFallback},
        {"no-cache-directory-yet",
         [](Places& p) {
             p.candidates.xdgRuntimeDir.reset();
             // Works because nothing has been created in the cache root yet. The fallback is then
             // missing together with its parent.
             EXPECT_EQ(::rmdir(p.cacheRoot().c_str()), 0);
         },
         &Places::cacheFallback},
        {"existing-fallback",
         [](Places& p) {
             p.candidates.xdgRuntimeDir.reset();
             EXPECT_EQ(::mkdir(p.cacheFallback().c_str(), 0700), 0);
         },
         &Places::cacheFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Places places(c.name);
        c.arrange(places);
        const RuntimeDirectory chosen = chooseRuntimeDirectory(places.candidates, places.uid);
        EXPECT_EQ(chosen.path, (places.*c.expected)());
        EXPECT_EQ(chosen.error, "");
    }
}

TEST(RuntimeDirectory, CreatesTheFallbackPrivateWhateverTheUmask) {
    Places places("fallback-mode");
    places.candidates.xdgRuntimeDir.reset();
    // With a mask of zero, no permission bits are removed for the code under test, so a private
    // mode has to come from the code itself. The old mask goes back before the first assertion, as
    // a failing ASSERT would leave the test and pass the open mask on to later ones.
    const mode_t previous = ::umask(0);
    const RuntimeDirectory chosen = chooseRuntimeDirectory(places.candidates, places.uid);
    ::umask(previous);
    ASSERT_EQ(chosen.path, places.cacheFallback());
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path would fail the directory check.
    ASSERT_EQ(::lstat(chosen.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of those may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, places.uid);
}

TEST(RuntimeDirectory, WithoutACacheDirectoryNothingIsUsable) {
    Places places("no-cache");
    places.candidates.xdgRuntimeDir.reset();
    places.candidates.cacheRoot.clear();
    const RuntimeDirectory chosen = chooseRuntimeDirectory(places.candidates, places.uid);
    EXPECT_EQ(chosen.path, "");
    EXPECT_NE(chosen.error.find("no cache directory"), std::string::npos) << chosen.error;
}

TEST(RuntimeDirectory, CandidatesComeFromTheEnvironment) {
    struct Case {
        const char* cacheHome;  // nullptr: unset
        const char* home;
        std::string cacheRoot;
    };
    const Case cases[] = {
        {"/c/cache", "/h", "/c/cache"},
        {nullptr, "/h", "/h/.cache"},
        {"", "/h", "/h/.cache"},
        {"relative", "/h", "/h/.cache"},
    };
    // The optional keeps an unset variable apart from an empty one, so that it can be unset again
    // at the end. The value is copied because setenv and unsetenv may invalidate the pointer from
    // getenv.
    const std::optional<std::string> savedCache =
        std::getenv("XDG_CACHE_HOME") ? std::optional<std::string>(std::getenv("XDG_CACHE_HOME"))
                                      : std::nullopt;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cacheHome ? c.cacheHome : "unset");
        if (c.cacheHome) {
            ::setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(runtimeDirectoryCandidatesFromEnvironment().cacheRoot, c.cacheRoot);
    }
    if (savedCache) {
        ::setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(RuntimeDirectory, RefusesAPlantedSymlinkAsTheFallback) {
    Places places("planted");
    places.candidates.xdgRuntimeDir.reset();
    const std::string planted = places.root + "/planted";
    // The target is a private directory of this very user, so nothing but the link can be the
    // reason for the refusal.
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(planted.c_str(), places.cacheFallback().c_str()), 0);

    const RuntimeDirectory chosen = chooseRuntimeDirectory(places.candidates, places.uid);
    EXPECT_EQ(chosen.path, "");
    EXPECT_NE(chosen.error.find("symbolic link"), std::string::npos) << chosen.error;
}

TEST(RuntimeDirectory, RefusesPlacesOwnedByAnotherUser) {
    // Every place here belongs to this process's user, so for any other user none is usable.
    Places places("other-user");
    // Must come before makeRunUser(), so that the entry is named for the other user while this
    // process owns it: run as user 1000, the test makes run-user/1001, owned by 1000.
    places.uid += 1;
    places.makeRunUser();
    const RuntimeDirectory chosen = chooseRuntimeDirectory(places.candidates, places.uid);
    EXPECT_EQ(chosen.path, "");
    EXPECT_NE(chosen.error.find(places.xdg() + ": owned by another user"), std::string::npos)
        << chosen.error;
    // The test does not create the fallback, so a complaint about its owner shows that it was made
    // during the call and still checked afterwards.
    EXPECT_NE(chosen.error.find(places.cacheFallback() + ": owned by another user"),
              std::string::npos)
        << chosen.error;
}

}  // namespace
