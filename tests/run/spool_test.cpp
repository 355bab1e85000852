// The spool keeps a text whole, in memory and past it in a temporary file,
// whatever the size of its pieces; a short text makes no file, and a long
// one costs the memory's limit and no copy of it.
#include "run/spool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/files.h"

namespace qoril::sources {
namespace {

using qoril::testing::ReadFile;
using qoril::testing::TempDir;

// `size` bytes that differ from place to place, so that a byte out of
// order shows.
std::string Text(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

// Writes `text` in pieces of the sizes given, round and round.
void WriteInPieces(Spool& spool, std::string_view text, const std::vector<std::size_t>& pieces) {
    for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
        const std::size_t size = std::min(pieces[i % pieces.size()], text.size() - at);
        ASSERT_FALSE(spool.Write(text.substr(at, size)));
        at += size;
    }
}

std::string CopiedOut(const Spool& spool, const TempDir& folder) {
    const std::string path = (folder.Path() / "copy").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_FALSE(spool.CopyTo(fd));
    ::close(fd);
    return ReadFile(path);
}

std::string RangeOut(const Spool& spool, const TempDir& folder, std::uint64_t offset,
                     std::uint64_t size) {
    const std::string path = (folder.Path() / "range").string();
    AtomicFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_FALSE(spool.CopyRangeTo(file, offset, size));
    EXPECT_FALSE(file.Commit());
    return ReadFile(path);
}

int OpenFiles() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Every part of the text (memory, file, the bytes gathered for the file)
// comes back in order, by CopyTo, by ranges across the parts' edges and
// appended to another spool.
TEST(SpoolTest, TextComesBackWholeWhateverItsPieces) {
    constexpr std::size_t kBlock = Spool::kFileBlockBytes;
    struct Case {
        std::size_t memory;
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {0, 10, {1}},
        {100, 100, {7}},
        {100, 101, {7}},
        {1 << 20, 3 << 20, {1, 3, 4096, 70000, 5}},
        {1 << 20, 3 << 20, {kBlock}},
        {1 << 20, 3 << 20, {kBlock + 1, 3 * kBlock - 1}},
        {64 << 10, (64 << 10) + kBlock - 1, {1000}},
        {256 << 10, 2 << 20, {300000}},
        {32 << 10, 5 * kBlock, {17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "memory " << c.memory << ", size " << c.size
                                          << ", first piece " << c.pieces.front());
        TempDir folder;
        const std::string text = Text(c.size);
        Spool spool(folder.Path().string(), c.memory);
        WriteInPieces(spool, text, c.pieces);
        ASSERT_EQ(spool.Size(), text.size());
        EXPECT_TRUE(CopiedOut(spool, folder) == text) << "CopyTo";
        for (const std::uint64_t offset : {std::size_t{0}, c.memory - c.memory / 2, c.memory,
                                           c.size - std::min(c.size, kBlock + 3)}) {
            for (const std::uint64_t size :
                 {std::uint64_t{1}, std::uint64_t{kBlock + 5}, std::uint64_t{c.size}}) {
                if (offset >= c.size) continue;
                const std::uint64_t length = std::min(size, c.size - offset);
                EXPECT_TRUE(RangeOut(spool, folder, offset, length) == text.substr(offset, length))
                    << "range " << offset << " + " << length;
            }
        }
        // Appended to spools of other limits, after a text of their own.
        for (const std::size_t otherMemory : {std::size_t{0}, std::size_t{50}, c.size * 2}) {
            Spool other(folder.Path().string(), otherMemory);
            ASSERT_FALSE(other.Write("before"));
            ASSERT_FALSE(other.Append(spool));
            EXPECT_TRUE(CopiedOut(other, folder) == "before" + text)
                << "appended to a spool of " << otherMemory;
        }
        // Cleared, the spool starts afresh.
        spool.Clear();
        ASSERT_FALSE(spool.Write("again"));
        EXPECT_EQ(CopiedOut(spool, folder), "again");
    }
}

TEST(SpoolTest, TextWithinTheMemoryMakesNoFile) {
    TempDir folder;
    const int before = OpenFiles();
    Spool spool(folder.Path().string(), 1 << 20);
    WriteInPieces(spool, Text(1 << 20), {1000});
    EXPECT_EQ(OpenFiles(), before);
    // Past the memory, the rest goes to a file.
    WriteInPieces(spool, Text(Spool::kFileBlockBytes), {1000});
    EXPECT_EQ(OpenFiles(), before + 1);
}

// The peak of the process's resident memory (reset first) over its
// resident memory before, while a spool takes a text up to its limit in
// small pieces: the memory is taken once, never copied as it grows.
TEST(SpoolTest, TextAtTheMemoryLimitCostsTheLimitAndNoCopy) {
#ifdef QORIL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build keeps freed memory aside";
#endif
    const auto statusKilobytes = [](const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
        }
        return -1L;
    };
    constexpr std::size_t kLimit = std::size_t{48} << 20;
    const std::string piece(4096, 'x');
    TempDir folder;
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS");
    {
        Spool spool(folder.Path().string(), kLimit);
        for (std::size_t written = 0; written < kLimit; written += piece.size())
            ASSERT_FALSE(spool.Write(piece));
    }
    const long peak = statusKilobytes("VmHWM");
    ASSERT_GT(before, 0);
    EXPECT_LE(peak - before, static_cast<long>((kLimit + (std::size_t{4} << 20)) >> 10));
}

}  // namespace
}  // namespace qoril::sources
