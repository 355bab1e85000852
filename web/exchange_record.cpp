/*
 * Serializes values into one string with a single cursor: writes overwrite the bytes under the
 * position and append past the end, while reads move the same position forward. A read that does
 * not fit in what remains sets a failure flag that empties every later read. Texts end at a zero
 * byte. Blocks carry a four-byte count, low byte first.
 */
#include "exchange_record.h"

#include <algorithm>
#include <cstring>

#include "text/ansi_text.h"

namespace qoril::web {

void ExchangeRecord::Clear() {
    bytes_.clear();
    position_ = 0;
    failed_ = false;
}

void ExchangeRecord::Write(std::string_view bytes) {
    // The part of `bytes` that lands on stored bytes is overwritten and the rest is appended: with
    // 10 bytes stored, position 8 and 5 bytes to write, 2 are copied over, 3 are appended and the
    // position ends at 13.
    const std::size_t overlap = std::min(bytes.size(), bytes_.size() - position_);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(overlap),
              bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    bytes_.append(bytes.substr(overlap));
    position_ += bytes.size();
}

void ExchangeRecord::WriteText(std::string_view value) {
    // Cutting at the first zero keeps the terminator the only zero in the value, so ReadText
    // returns exactly what was written.
    Write(text::UpToFirstZero(value));
    Write(std::string_view("\0", 1));
}

namespace {

std::string CountPrefix(std::size_t size) {
    const auto count = static_cast<std::uint32_t>(size);
    return {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
            static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
}

}  // namespace

void ExchangeRecord::WriteBlock(std::string_view bytes) {
    Write(CountPrefix(bytes.size()));
    // The payload is cut to the length the 32-bit count can hold, so the count and the bytes
    // always agree.
    Write(bytes.substr(0, static_cast<std::uint32_t>(bytes.size())));
}

void ExchangeRecord::WriteBlock(std::string&& bytes) {
    // Taking over the storage would drop the bytes after the position, so a block written
    // mid-stream goes through the copying write.
    if (position_ != bytes_.size()) {
        WriteBlock(std::string_view(bytes));
        return;
    }
    bytes.resize(static_cast<std::uint32_t>(bytes.size()));
    std::string front = bytes_.substr(0, position_) + CountPrefix(bytes.size());
    // Within the block's capacity the insert shifts it in place; beyond it,
    // one reallocation copies it once, as the copying write would.
    bytes.insert(0, front);
    bytes_ = std::move(bytes);
    position_ = bytes_.size();
}

std::string ExchangeRecord::ReadText() {
    if (failed_ || position_ >= bytes_.size()) {
        failed_ = true;
        return {};
    }
    const void* zero = std::memchr(bytes_.data() + position_, 0, bytes_.size() - position_);
    if (zero == nullptr) {
        failed_ = true;
        return {};
    }
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data());
    std::string value = bytes_.substr(position_, end - position_);
    position_ = end + 1;
    return value;
}

std::string ExchangeRecord::ReadBlock() {
    // Fewer than four bytes left cannot hold a count.
    if (failed_ || bytes_.size() - position_ < 4) {
        failed_ = true;
        return {};
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
    const std::size_t count = static_cast<std::size_t>(p[0]) | static_cast<std::size_t>(p[1]) << 8 |
                              static_cast<std::size_t>(p[2]) << 16 |
                              static_cast<std::size_t>(p[3]) << 24;
    if (bytes_.size() - position_ - 4 < count) {
        failed_ = true;
        return {};
    }
    std::string value = bytes_.substr(position_ + 4, count);
    position_ += 4 + count;
    return value;
}

std::string ExchangeRecord::TakeBlock() {
    const std::size_t start = position_;
    if (failed_ || bytes_.size() - start < 4) return ReadBlock();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + start);
    const std::size_t count = static_cast<std::size_t>(p[0]) | static_cast<std::size_t>(p[1]) << 8 |
                              static_cast<std::size_t>(p[2]) << 16 |
                              static_cast<std::size_t>(p[3]) << 24;
    // Only a block that ends the stream exactly may take its storage; otherwise ReadBlock copies
    // it or fails as usual.
    if (bytes_.size() - start - 4 != count) return ReadBlock();
    std::string value = std::move(bytes_);
    value.erase(0, start + 4);  // shifts in place, without a second buffer
    Clear();
    return value;
}

}  // namespace qoril::web
