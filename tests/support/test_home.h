// Homes the tests give to the code under test, so that cookies, settings and
// caches go to folders of the test's own and never to the user's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace qoril::testing {

// The test program's own home: a temporary folder that is HOME and the XDG
// data, config, cache, state and runtime folders of the whole process and
// of the programs it starts. The cookie store keeps its file under its data
// home, Qt's test mode its settings under its HOME. Made as a global, so
// that it is set before anything reads those variables, and removed with
// everything in it when the program ends.
class TestHome {
  public:
    TestHome() : folder_("qoril-home-") {
        Set("HOME", folder_.Path());
        Set("XDG_DATA_HOME", folder_.Path() / ".local" / "share");
        Set("XDG_CONFIG_HOME", folder_.Path() / ".config");
        Set("XDG_CACHE_HOME", folder_.Path() / ".cache");
        Set("XDG_STATE_HOME", folder_.Path() / ".local" / "state");
        // Qt makes a runtime folder under the temporary folder when none is
        // set; the home's own is private to the user, as Qt asks.
        const std::filesystem::path runtime = folder_.Path() / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        Set("XDG_RUNTIME_DIR", runtime);
    }

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path DataHome() const { return folder_.Path() / ".local" / "share"; }

  private:
    // Made as a desktop session has them: the cookie store makes only its
    // own folder and the data home, not the data home's parents.
    static void Set(const char* name, const std::filesystem::path& value) {
        std::filesystem::create_directories(value);
        ::setenv(name, value.c_str(), 1);
    }

    TempDir folder_;
};

// A data home for a program the test starts, with the folder the cookie
// file goes in already made; removed at the end.
class CookieHome {
  public:
    CookieHome() : folder_("qoril-cookie-home-") {
        std::filesystem::create_directories(folder_.Path() / "qoril-html2txt");
    }

    // The folder to pass as XDG_DATA_HOME.
    std::string Folder() const { return folder_.Path().string(); }
    std::string File() const {
        return (folder_.Path() / "qoril-html2txt" / "cookies.txt").string();
    }
    void Write(const std::string& contents) const { WriteFile(File(), contents); }

  private:
    TempDir folder_;
};

}  // namespace qoril::testing
