/*
 * Keeps a page in 64 KiB memory blocks until an Append would pass kSpoolInMemory, then copies
 * those blocks into a tmpfile and writes all later bytes there. Read replays the kept bytes from
 * the start, from memory or from the file. A failure sets failed_ for good: Append then refuses
 * everything, and the caller checks Failed().
 */
#include "convert/main/page_spool.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qoril::convert::main_text {

PageSpool::~PageSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

bool PageSpool::Append(std::string_view bytes) {
    if (failed_) return false;
    if (file_ == nullptr && size_ + bytes.size() <= kSpoolInMemory) {
        while (!bytes.empty()) {
            const std::size_t used = size_ % kBlock;
            // A new block only when the write position sits at the start of one not yet allocated;
            // make_unique_for_overwrite leaves it unzeroed, since memcpy fills it.
            if (used == 0 && size_ / kBlock == blocks_.size())
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            const std::size_t take = std::min(kBlock - used, bytes.size());
            std::memcpy(blocks_[size_ / kBlock].get() + used, bytes.data(), take);
            size_ += take;
            bytes.remove_prefix(take);
        }
        return true;
    }
    if (file_ == nullptr) {
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            failed_ = true;
            return false;
        }
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            // The last block is partial: with size_ at 70000, block 1 writes 4464 bytes.
            const std::size_t length = std::min(kBlock, size_ - i * kBlock);
            if (std::fwrite(blocks_[i].get(), 1, length, file_) != length) {
                failed_ = true;
                return false;
            }
        }
        blocks_.clear();
        size_ = 0;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        return false;
    }
    return true;
}

void PageSpool::Read(const std::function<void(std::string_view)>& piece) {
    if (file_ == nullptr) {
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            piece({blocks_[i].get(), std::min(kBlock, size_ - i * kBlock)});
        return;
    }
    // Flushed so buffered writes are in the file before reading; the seek to the end afterwards
    // lets later writes follow a read, as stdio needs a positioning call between the two.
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
