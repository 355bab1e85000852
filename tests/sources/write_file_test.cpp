// Writing a text file: whole or not at all, never through what already
// stands under the final name, and nothing left behind when a write fails
// or the process is stopped.
#include "sources/write_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qoril::sources::WriteFault;

// Reads the file in binary so the bytes compare exactly, with no newline translation.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

// The stream is a temporary, so it is closed and flushed at the end of this statement, before the
// caller goes on.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class WriteFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and a random number keep test processes running side by side out of each
        // other's folders; TearDown removes the folder with everything in it.
        dir_ = fs::temp_directory_path() / ("qoril-write-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The names in the folder, hidden ones included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Directory order is unspecified, so the names are sorted before they are compared with an
        // earlier snapshot.
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// What stands under the final name, and what a write does to it.
struct Existing {
    const char* name;
    // Builds what stands under `target`; it may put other files in `dir`, such as the file a link
    // points to.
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
        // Each case starts from an empty folder so that nothing left by one case changes the next.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path target = dir_ / "page.txt";
        existing.make(target, dir_);
        // Taken after `make`, so a refused write must leave exactly these names, with no temporary
        // file.
        const std::vector<std::string> before = Names();
        const WriteFault fault = qoril::sources::WriteFileBytes(target.string(), "new text");
        EXPECT_EQ(fault.kind, existing.expected);
        if (existing.expected == WriteFault::kNone) {
            EXPECT_EQ(ReadAll(target), "new text");
        } else {
            EXPECT_EQ(Names(), before);  // nothing created, nothing left
        }
        // The link case passes only if the write did not follow the link into the file it points
        // to.
        if (fs::exists(dir_ / "victim.conf")) {
            EXPECT_EQ(ReadAll(dir_ / "victim.conf"), "precious");
        }
        // A write through the dangling link would have created this name.
        EXPECT_FALSE(fs::exists(dir_ / "created"));
    }
}

TEST_F(WriteFileTest, NewFileTakesTheUmaskAndAReplacementKeepsTheEarlierMode) {
    // The expected 0640 is 0666 with the 027 bits cleared; the old umask is restored right after
    // so later steps are not affected.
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
    // A carriage return in the name is refused before anything is created.
    EXPECT_EQ(qoril::sources::WriteFileBytes((dir_ / "a\rb.txt").string(), "x").kind,
              WriteFault::kBadName);
    const WriteFault noFolder =
        qoril::sources::WriteFileBytes((dir_ / "none" / "x.txt").string(), "x");
    EXPECT_EQ(noFolder.kind, WriteFault::kSystem);
    // The fault carries the errno of the failing call.
    EXPECT_EQ(noFolder.error, ENOENT);
    EXPECT_TRUE(Names().empty());
}

// A full disk, played by a file-size limit in a child process: the write
// fails, the earlier text stays whole, and no temporary file is left.
TEST_F(WriteFileTest, FailedWriteKeepsTheEarlierTextWhole) {
    const fs::path target = dir_ / "page.txt";
    const std::string earlier(28000, 'e');
    WriteAll(target, earlier);
    // The file-size limit and the signal setting are applied only in the child, so the test
    // process keeps its own limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The earlier 28000 bytes already pass this limit, but the limit only stops writes past
        // byte 16384, so the old file stays whole while the 40000 new bytes fail.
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
        // The object ends in this scope without the write being finished.
        qoril::sources::AtomicFile file;
        ASSERT_FALSE(file.Open(target.string()));
        ASSERT_FALSE(file.Write("half of the new"));
        // While the write is under way, only the earlier file has a name in the folder.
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

}  // namespace
