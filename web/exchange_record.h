// The in-memory stream through which a request goes to its worker thread and
// the reply comes back: a growable byte buffer with one read/write position.
// Values are stored one after the other without header or alignment: a text
// as its bytes and one zero byte, a byte block as a 32-bit little-endian
// count and that many bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qoril::web {

inline constexpr char kRequestMarker[] = "PipeTag";
inline constexpr char kReplyMarker[] = "PipeTag_OK";

class ExchangeRecord {
  public:
    // Moves the position to the start.
    void Rewind() {
        position_ = 0;
        failed_ = false;
    }
    // Deletes every byte; the position goes to the start.
    void Clear();

    // Write at the position, overwriting or extending the stream. A text is
    // written up to its first zero byte, as it ends there.
    void WriteText(std::string_view text);
    void WriteBlock(std::string_view bytes);
    // The same, for a block the caller gives away: when it goes at the end
    // of the stream, its storage becomes the stream's, so a large body is
    // not copied (the bytes before it move up inside its spare room).
    void WriteBlock(std::string&& bytes);

    // Read at the position. A value that runs past the end of the stream
    // fails: it reads as empty, and so does every later value until the next
    // Rewind or Clear.
    std::string ReadText();
    std::string ReadBlock();
    // ReadBlock for the last value of a record about to be dropped: when the
    // block ends the stream, the stream's storage becomes the result and the
    // stream is left empty, so a large body is not copied.
    std::string TakeBlock();

    std::size_t Size() const { return bytes_.size(); }

  private:
    void Write(std::string_view bytes);

    std::string bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace qoril::web
