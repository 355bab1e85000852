// The command line run as a process by its tests: each test has a folder of
// its own, the program runs in it under the C locale (unless a test asks
// for another) with its cookies kept there, and what it wrote on standard
// output and error is read back. QORIL_CLI is the program's path, set for
// each test target that includes this.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace qoril::testing {

// The program with the environment tests run it in: `environment` (the C
// locale, unless it sets LC_ALL again) and cookies in `folder`/data.
inline std::string CliCommand(const std::filesystem::path& folder,
                              const std::string& environment = "",
                              const std::string& program = QORIL_CLI) {
    return "env LC_ALL=C XDG_DATA_HOME=\"" + (folder / "data").string() + "\" " + environment +
           " \"" + program + "\"";
}

// Runs the shell command `command` in `folder`, its standard input the
// bytes of `input`, its standard output and error kept in files there and
// read back.
inline ProcessResult RunInFolder(const std::filesystem::path& folder, const std::string& command,
                                 const std::string& input = "") {
    WriteFile(folder / "stdin", input);
    const std::string line = "cd \"" + folder.string() + "\" && " + command + " <stdin >\"" +
                             (folder / "stdout").string() + "\" 2>\"" +
                             (folder / "stderr").string() + "\"";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(folder / "stdout"),
            ReadFile(folder / "stderr")};
}

// A test of the command line: a folder of its own, removed at the end.
class CliTestBase : public ::testing::Test {
  protected:
    TempDir folder_{"qoril-cli-"};
    const std::filesystem::path dir_ = folder_.Path();
};

}  // namespace qoril::testing
