#include "convert/main/page_spool.h"

#include <vector>

namespace qoril::convert::main_text {

PageSpool::~PageSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

bool PageSpool::Append(std::string_view bytes) {
    if (failed_) return false;
    if (file_ == nullptr && memory_.size() + bytes.size() <= kSpoolInMemory) {
        memory_.append(bytes);
        return true;
    }
    if (file_ == nullptr) {
        file_ = std::tmpfile();
        if (file_ == nullptr ||
            std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
            failed_ = true;
            return false;
        }
        std::string().swap(memory_);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        return false;
    }
    return true;
}

void PageSpool::Read(const std::function<void(std::string_view)>& piece) {
    if (file_ == nullptr) {
        if (!memory_.empty()) piece(memory_);
        return;
    }
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        failed_ = true;
        return;
    }
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file_);
        if (got > 0) piece({block.data(), got});
        if (got < block.size()) break;
    }
    if (std::ferror(file_)) failed_ = true;
    std::fseek(file_, 0, SEEK_END);
}

}  // namespace qoril::convert::main_text
