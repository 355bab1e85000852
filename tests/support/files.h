// Small file helpers the tests share: a whole file read or written as
// bytes, and a temporary folder that removes itself.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

// Defined in a build with AddressSanitizer or ThreadSanitizer, which
// reserve far more address space than any limit a test can set and keep
// freed memory aside.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QORIL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QORIL_TEST_SANITIZED 1
#endif
#endif

namespace qoril::testing {

// `piece` repeated, cut to `bytes` bytes.
inline std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    out.resize(bytes);
    return out;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a program run as a process gave: its exit status and its two
// output streams.
struct ProcessResult {
    int status;
    std::string out;
    std::string err;
};

// A folder of the test's own under the system's temporary folder (TMPDIR,
// else /tmp), removed with everything in it at the end, also when the test
// failed. Only the process that made it removes it: a child forked by the
// test that leaves through exit() does not take it away from its parent.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "qoril-test-") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "cannot make a temporary folder", pattern,
                std::error_code(errno, std::generic_category()));
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes a file into the folder; its path.
    std::string File(const std::string& name, const std::string& bytes) const {
        WriteFile(path_ / name, bytes);
        return (path_ / name).string();
    }
    // Every regular file of the folder by name, with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    }

  private:
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

}  // namespace qoril::testing
