// How the command line writes standard output: in blocks, whatever the size
// of the pieces the chain makes. Standard output is a sequenced-packet
// socket here, on which every write the program makes arrives as one
// record: the records are the program's writes, counted without tracing
// it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace {

using qoril::testing::WriteFile;

struct Writes {
    int status = -1;
    std::string out;  // every record joined
    std::vector<std::size_t> sizes;
};

class CliOutputTest : public qoril::testing::CliTestBase {
  protected:
    // Runs the program with `args` in the test's folder, standard output
    // a socket whose records are read as they come.
    Writes Run(const std::string& args) {
        Writes writes;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "no socket pair";
            return writes;
        }
        const std::string command = "cd \"" + dir_.string() + "\" && exec " +
                                    qoril::testing::CliCommand(dir_) + " " + args +
                                    " </dev/null 2>/dev/null";
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        std::vector<char> record(std::size_t{4} << 20);
        for (;;) {
            const ssize_t got = ::recv(ends[0], record.data(), record.size(), 0);
            if (got <= 0) break;
            writes.sizes.push_back(static_cast<std::size_t>(got));
            writes.out.append(record.data(), static_cast<std::size_t>(got));
        }
        ::close(ends[0]);
        int raw = 0;
        ::waitpid(child, &raw, 0);
        writes.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return writes;
    }
};

// `size` random bytes from 0x80 up, the same every run.
std::string HighBytes(std::size_t size) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0x80, 0xFF);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// A page of bytes that are not the UTF-8 it declares: one replacement
// character for almost every byte, each a piece of its own from the
// decoder. Standard output still gets blocks of 64 KiB, and the bytes are
// those of the decoded page.
TEST_F(CliOutputTest, DecodedPageOfBrokenBytesIsWrittenInBlocks) {
    const std::string page = "<meta charset=utf-8>" + HighBytes(std::size_t{1} << 20);
    WriteFile(dir_ / "broken.html", page);
    struct Case {
        const char* args;
        std::string wanted;
    };
    const Case cases[] = {
        {"--decoded --encoding=utf-8 broken.html",
         qoril::decode::DecodeHtmlBytes(page, {qoril::decode::TextForm::kUtf8, {}})},
        {"--decoded --encoding=gbk broken.html",
         qoril::decode::DecodeHtmlBytes(page, {qoril::decode::TextForm::kGbk, {}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Writes writes = Run(std::string("--stdout ") + c.args);
        EXPECT_EQ(writes.status, 0);
        EXPECT_TRUE(writes.out == c.wanted)
            << writes.out.size() << " bytes written, " << c.wanted.size() << " wanted";
        ASSERT_FALSE(writes.sizes.empty());
        for (std::size_t i = 0; i + 1 < writes.sizes.size(); ++i)
            ASSERT_GE(writes.sizes[i], std::size_t{64} << 10) << "write " << i;
    }
}

}  // namespace
