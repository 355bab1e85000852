// Writing a text file: whole or not at all, never through what already
// stands under the final name, and nothing left behind when a write fails
// or the process is stopped.
#include "run/write_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "run/entry_outputs.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using qoril::sources::WriteFault;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class WriteFileTest : public ::testing::Test {
  protected:
    // The names in the folder, hidden ones included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qoril::testing::TempDir temp_{"qoril-write-"};
    const fs::path dir_ = temp_.Path();
};

// What stands under the final name, and what a write does to it.
struct Existing {
    const char* name;
    std::function<void(const fs::path& target, const fs::path& dir)> make;
    WriteFault::Kind expected;
};

TEST_F(WriteFileTest, NeverWritesThroughOrBlocksOnWhatStandsUnderTheName) {
    const Existing cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, WriteFault::kNone},
        {"regular file", [](const fs::path& t, const fs::path&) { WriteAll(t, "earlier"); },
         WriteFault::kNone},
        {"link to a file",
         [](const fs::path& t, const fs::path& d) {
             WriteAll(d / "victim.conf", "precious");
             fs::create_symlink(d / "victim.conf", t);
         },
         WriteFault::kLink},
        {"dangling link",
         [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "created", t); },
         WriteFault::kLink},
        {"FIFO", [](const fs::path& t, const fs::path&) { ::mkfifo(t.c_str(), 0600); },
         WriteFault::kNotRegular},
        {"folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); },
         WriteFault::kFolder},
    };
    for (const Existing& existing : cases) {
        SCOPED_TRACE(existing.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path target = dir_ / "page.txt";
        existing.make(target, dir_);
        const std::vector<std::string> before = Names();
        const WriteFault fault = qoril::sources::WriteFileBytes(target.string(), "new text");
        EXPECT_EQ(fault.kind, existing.expected);
        if (existing.expected == WriteFault::kNone) {
            EXPECT_EQ(ReadAll(target), "new text");
        } else {
            EXPECT_EQ(Names(), before);  // nothing created, nothing left
        }
        if (fs::exists(dir_ / "victim.conf")) {
            EXPECT_EQ(ReadAll(dir_ / "victim.conf"), "precious");
        }
        EXPECT_FALSE(fs::exists(dir_ / "created"));
    }
}

TEST_F(WriteFileTest, NewFileTakesTheUmaskAndAReplacementKeepsTheEarlierMode) {
    const mode_t old = ::umask(027);
    const fs::path fresh = dir_ / "fresh.txt";
    EXPECT_FALSE(qoril::sources::WriteFileBytes(fresh.string(), "x"));
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const fs::path kept = dir_ / "kept.txt";
    WriteAll(kept, "earlier");
    ::chmod(kept.c_str(), 0604);
    EXPECT_FALSE(qoril::sources::WriteFileBytes(kept.string(), "later"));
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadAll(kept), "later");
}

TEST_F(WriteFileTest, BadNamesAndMissingFoldersAreReported) {
    EXPECT_EQ(qoril::sources::WriteFileBytes((dir_ / "a\rb.txt").string(), "x").kind,
              WriteFault::kBadName);
    const WriteFault noFolder =
        qoril::sources::WriteFileBytes((dir_ / "none" / "x.txt").string(), "x");
    EXPECT_EQ(noFolder.kind, WriteFault::kSystem);
    EXPECT_EQ(noFolder.error, ENOENT);
    EXPECT_TRUE(Names().empty());
}

// A full disk, played by a file-size limit in a child process: the write
// fails, the earlier text stays whole, and no temporary file is left.
TEST_F(WriteFileTest, FailedWriteKeepsTheEarlierTextWhole) {
    const fs::path target = dir_ / "page.txt";
    const std::string earlier(28000, 'e');
    WriteAll(target, earlier);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const WriteFault fault =
            qoril::sources::WriteFileBytes(target.string(), std::string(40000, 'n'));
        ::_exit(fault.kind == WriteFault::kSystem && fault.error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(target), earlier);
    EXPECT_EQ(Names(), std::vector<std::string>{"page.txt"});
}

// A write abandoned half way (the object's end) or stopped by a signal
// whose handler removes the unfinished files leaves only the earlier text;
// while it is written, the text has no name at all.
TEST_F(WriteFileTest, UnfinishedWritesLeaveNothingBehind) {
    const fs::path target = dir_ / "page.txt";
    WriteAll(target, "earlier");
    {
        qoril::sources::AtomicFile file;
        ASSERT_FALSE(file.Open(target.string()));
        ASSERT_FALSE(file.Write("half of the new"));
        EXPECT_EQ(Names(), std::vector<std::string>{"page.txt"});
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"page.txt"});

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGTERM, [](int) {
            qoril::sources::RemoveUnfinishedFiles();
            ::_exit(3);
        });
        qoril::sources::AtomicFile file;
        if (file.Open(target.string()) || file.Write("half of the new")) ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(Names(), std::vector<std::string>{"page.txt"});
}

// Hidden files as a folder without unnamed files holds them while texts
// are written, their last write an hour ago: what a run's clean-up may
// take and what it must leave.
class StaleFilesTest : public WriteFileTest {
  protected:
    void SetUp() override {
        WriteFileTest::SetUp();
        ASSERT_FALSE(folder_.Open(dir_.string()));
        folder_.UseUnnamedFiles(false);
    }

    // Starts a text in the hidden-name way, as a live run writes it: the
    // hidden file's name.
    std::string StartLiveText(qoril::sources::AtomicFile& file, const std::string& name) {
        const std::vector<std::string> before = Names();
        EXPECT_FALSE(file.Open(folder_, name));
        EXPECT_FALSE(file.Write("the live text"));
        std::vector<std::string> hidden;
        for (const std::string& entry : Names()) {
            if (std::find(before.begin(), before.end(), entry) == before.end())
                hidden.push_back(entry);
        }
        EXPECT_EQ(hidden.size(), 1u);
        if (hidden.empty()) return {};
        EXPECT_EQ(hidden[0].rfind(qoril::sources::kTemporaryPrefix, 0), 0u) << hidden[0];
        MakeOld(hidden[0]);
        return hidden[0];
    }

    void MakeOld(const std::string& name) {
        const timespec anHourAgo{std::time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0), 0);
    }

    qoril::sources::OutputFolder folder_;
};

// A process that is gone: its PID is free in this namespace.
pid_t GonePid() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

TEST_F(StaleFilesTest, OnlyUnlockedHiddenFilesLastWrittenLongAgoAreRemoved) {
    qoril::sources::AtomicFile live;
    const std::string liveHidden = StartLiveText(live, "live.txt");
    const std::string prefix = qoril::sources::kTemporaryPrefix;
    const std::string oldOfGone = prefix + std::to_string(GonePid()) + "-0";
    const std::string oldOfThis = prefix + std::to_string(::getpid()) + "-999";
    const std::string fresh = prefix + std::to_string(GonePid()) + "-1";
    WriteAll(dir_ / oldOfGone, "stale");
    WriteAll(dir_ / oldOfThis, "stale, its PID reused");
    WriteAll(dir_ / fresh, "just made, not yet locked");
    WriteAll(dir_ / (prefix + "x-0"), "not a name of ours");
    MakeOld(oldOfGone);
    MakeOld(oldOfThis);
    MakeOld(prefix + "x-0");

    qoril::sources::OutputFolder other;
    ASSERT_FALSE(other.Open(dir_.string()));
    other.RemoveStaleTemporaryFiles();
    std::vector<std::string> kept = {liveHidden, fresh, prefix + "x-0"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(), kept);
    // The live text is whole under its name.
    ASSERT_FALSE(live.Commit());
    EXPECT_EQ(ReadAll(dir_ / "live.txt"), "the live text");
}

// A run in another PID namespace (a container sharing the folder) sees no
// process of the writer's PID, and must still leave its file alone.
TEST_F(StaleFilesTest, ARunInAnotherPidNamespaceLeavesALiveTextAlone) {
    qoril::sources::AtomicFile live;
    const std::string liveHidden = StartLiveText(live, "live.txt");
    // A stale file of this very PID, which the other namespace lacks too.
    const std::string stale =
        qoril::sources::kTemporaryPrefix + std::to_string(::getpid()) + "-999";
    WriteAll(dir_ / stale, "stale");
    MakeOld(stale);

    // The child enters a new PID namespace; its own child is the first
    // process there, and cleans the folder.
    const pid_t writer = ::getpid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
        const pid_t cleaner = ::fork();
        if (cleaner == 0) {
            // The writer's PID names no process here.
            if (::getpid() != 1 || ::kill(writer, 0) == 0) ::_exit(3);
            qoril::sources::OutputFolder folder;
            if (folder.Open(dir_.string())) ::_exit(4);
            folder.RemoveStaleTemporaryFiles();
            ::_exit(0);
        }
        int status = 0;
        if (cleaner < 0 || ::waitpid(cleaner, &status, 0) != cleaner) ::_exit(5);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no new PID namespace here (unshare: needs CAP_SYS_ADMIN or a user "
                        "namespace)";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{liveHidden});
    ASSERT_FALSE(live.Commit());
    EXPECT_EQ(ReadAll(dir_ / "live.txt"), "the live text");
}

// A source in the output folder is known by its name without letter case
// too: a folder that ignores case would write "notes.txt" over it.
TEST_F(WriteFileTest, ASourceIsKnownByItsNameWithoutLetterCase) {
    fs::create_directories(dir_ / "out");
    WriteAll(dir_ / "out" / "Notes.TXT", "my notes");
    WriteAll(dir_ / "elsewhere.html", "x");
    const std::string viaOtherFolder = (dir_ / "out" / ".." / "out" / "Notes.TXT").string();
    for (const std::string& path : {(dir_ / "out" / "Notes.TXT").string(), viaOtherFolder}) {
        SCOPED_TRACE(path);
        qoril::sources::OwnFiles own(
            {{qoril::sources::SourceKind::kLocalFile, path},
             {qoril::sources::SourceKind::kLocalFile, (dir_ / "elsewhere.html").string()}});
        qoril::sources::OutputFolder folder;
        ASSERT_FALSE(folder.Open((dir_ / "out").string()));
        own.Find(folder);
        EXPECT_TRUE(own.Holds(folder, "Notes.TXT"));
        EXPECT_TRUE(own.Holds(folder, "notes.txt"));
        EXPECT_TRUE(own.Holds(folder, "NOTES.txt"));
        EXPECT_FALSE(own.Holds(folder, "elsewhere.txt"));
        EXPECT_FALSE(own.Holds(folder, "notes (2).txt"));
    }
}

}  // namespace
