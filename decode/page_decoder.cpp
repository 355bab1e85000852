#include "decode/page_decoder.h"

#include <unicode/ustring.h>

#include <array>
#include <cstring>
#include <iterator>

#include "decode/east_asian_to_utf8.h"
#include "decode/gbk_to_utf8.h"
#include "decode/icu_convert.h"
#include "decode/page_encoding.h"
#include "decode/prescan.h"
#include "decode/single_byte_tables.h"
#include "decode/utf8_text.h"
#include "decode/utf8_to_gbk.h"

namespace qoril::decode {

class PageDecoder::Decoder {
  public:
    virtual ~Decoder() = default;
    // Decodes the next bytes, which lie at `at` in the page's bytes
    // (counted from 0). Returns where the first zero character decoded
    // from them begins in the page, if one was.
    virtual std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) = 0;
    // The end of the page.
    virtual void Finish() = 0;
    // The characters the text's form could not hold so far (see
    // PageDecoder::Unwritable).
    virtual std::uint64_t Unwritable() const { return 0; }
    // Those of them that came before the text's first zero character.
    virtual std::uint64_t UnwritableBeforeZero() const { return 0; }
};

namespace {

using Decoder = PageDecoder::Decoder;

// A zero byte is a character of the text like any other: it goes on as
// 0x00, and the text goes on after it. Whoever ends a text there (the
// rules, as an ANSI text ends) does so, and can say where. In every
// encoding but UTF-16 and ISO-2022-JP a zero byte is a zero character.
// Where the first zero byte of `bytes`, which lie at `at` in the page,
// lies in the page.
std::optional<std::uint64_t> ZeroAt(std::string_view bytes, std::uint64_t at) {
    // An empty view may have no data at all, which memchr must not get.
    if (bytes.empty()) return std::nullopt;
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    if (zero == nullptr) return std::nullopt;
    return at + static_cast<std::uint64_t>(static_cast<const char*>(zero) - bytes.data());
}

// Hands `text` to `feed`, and the first time a zero byte comes, cut just
// after it, so that `counted()` read there says how many characters the
// text before its first zero lacked (into `atZero`): a text that ends at
// the zero holds those and no more. In the texts this cuts (UTF-8, and the
// encodings whose zero byte is always a zero character) a zero byte ends
// any sequence, so the cut changes nothing the encoder writes.
template <typename Feed, typename Counted>
void FeedNotingZero(std::string_view text, std::optional<std::uint64_t>& atZero, Feed feed,
                    Counted counted) {
    if (!atZero) {
        if (const std::optional<std::uint64_t> zero = ZeroAt(text, 0)) {
            const auto end = static_cast<std::size_t>(*zero) + 1;
            feed(text.substr(0, end));
            atZero = counted();
            text.remove_prefix(end);
        }
    }
    if (!text.empty()) feed(text);
}

// A page whose bytes are its text (GBK into GBK).
class RawDecoder : public Decoder {
  public:
    explicit RawDecoder(const text::TextSink& sink) : sink_(sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        if (!bytes.empty()) sink_(bytes);
        return ZeroAt(bytes, at);
    }
    void Finish() override {}

  private:
    const text::TextSink& sink_;
};

// UTF-8 into UTF-8: checked, never converted.
class Utf8Decoder : public Decoder {
  public:
    Utf8Decoder(std::size_t knownValid, const text::TextSink& sink) : writer_(knownValid, sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        writer_.Feed(bytes);
        return ZeroAt(bytes, at);
    }
    void Finish() override { writer_.Finish(); }

  private:
    Utf8TextWriter writer_;
};

// A UTF-8 page into code page 936 (see utf8_to_gbk.h).
class Utf8GbkDecoder : public Decoder {
  public:
    explicit Utf8GbkDecoder(const text::TextSink& sink) : encoder_(sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        FeedNotingZero(
            bytes, atZero_, [this](std::string_view part) { encoder_.Feed(part); },
            [this] { return encoder_.Unwritable(); });
        return ZeroAt(bytes, at);
    }
    void Finish() override { encoder_.Finish(); }
    std::uint64_t Unwritable() const override { return encoder_.Unwritable(); }
    std::uint64_t UnwritableBeforeZero() const override {
        return atZero_.value_or(encoder_.Unwritable());
    }

  private:
    Utf8ToGbk encoder_;
    std::optional<std::uint64_t> atZero_;
};

// A GBK or GB18030 page into UTF-8 (see gbk_to_utf8.h).
class GbkUtf8Decoder : public Decoder {
  public:
    explicit GbkUtf8Decoder(const text::TextSink& sink) : decoder_(sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        decoder_.Feed(bytes);
        return ZeroAt(bytes, at);
    }
    void Finish() override { decoder_.Finish(); }

  private:
    GbkToUtf8 decoder_;
};

// Big5, EUC-KR, Shift_JIS or EUC-JP into UTF-8 or code page 936 (see
// east_asian_to_utf8.h):
// no sequence takes a zero byte, so each is a zero character.
class EastAsianDecoder : public Decoder {
  public:
    EastAsianDecoder(const EastAsianTable& table, const text::TextSink& sink)
        : decoder_(table, sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        FeedNotingZero(
            bytes, atZero_, [this](std::string_view part) { decoder_.Feed(part); },
            [this] { return decoder_.Unwritable(); });
        return ZeroAt(bytes, at);
    }
    void Finish() override { decoder_.Finish(); }
    std::uint64_t Unwritable() const override { return decoder_.Unwritable(); }
    std::uint64_t UnwritableBeforeZero() const override {
        return atZero_.value_or(decoder_.Unwritable());
    }

  private:
    EastAsianToUtf8 decoder_;
    std::optional<std::uint64_t> atZero_;
};

// Any other encoding ICU decodes, into UTF-8 through UTF-16. In UTF-16 and
// ISO-2022-JP a zero byte need not be a zero character: where one begins is
// read from ICU's offsets, asked for only while a piece holds a zero byte
// (no zero character comes without one).
class IcuDecoder : public Decoder {
  public:
    IcuDecoder(ConverterPtr from, const text::TextSink& sink)
        : from_(std::move(from)), encoder_(OpenEncoder("UTF-8"), true, sink) {}

    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        return Decode(bytes, at, false);
    }
    void Finish() override { Decode({}, 0, true); }

  private:
    std::optional<std::uint64_t> Decode(std::string_view input, std::uint64_t at, bool flush) {
        std::optional<std::uint64_t> zeroAt;
        if (!from_ || done_) return zeroAt;
        const char* source = input.data();
        const char* const sourceEnd = source + input.size();
        std::int32_t* const offsets = ZeroAt(input, 0) ? offsets_.data() : nullptr;
        for (;;) {
            const char* const start = source;
            UChar* target = buffer_.data();
            UErrorCode status = U_ZERO_ERROR;
            ucnv_toUnicode(from_.get(), &target, buffer_.data() + buffer_.size(), &source,
                           sourceEnd, offsets, flush, &status);
            const auto length = static_cast<std::int32_t>(target - buffer_.data());
            const UChar* zero = nullptr;
            if (offsets != nullptr && !zeroAt &&
                (zero = u_memchr(buffer_.data(), 0, length)) != nullptr) {
                const std::uint64_t callAt = at + static_cast<std::uint64_t>(start - input.data());
                // A zero character begun in an earlier piece is a UTF-16
                // unit cut in two: its first byte was that piece's last.
                const std::int32_t offset =
                    offsets_[static_cast<std::size_t>(zero - buffer_.data())];
                zeroAt = offset >= 0 ? callAt + static_cast<std::uint64_t>(offset) : callAt - 1;
            }
            const bool more = status == U_BUFFER_OVERFLOW_ERROR;
            encoder_.Write(buffer_.data(), static_cast<std::size_t>(length), flush && !more);
            if (!more) break;
        }
        done_ = flush;
        return zeroAt;
    }

    ConverterPtr from_;
    Utf16Encoder encoder_;
    bool done_ = false;
    std::array<UChar, 8192> buffer_;
    std::array<std::int32_t, 8192> offsets_;
};

// A single-byte encoding (ASCII in the lower half) with no malformed bytes,
// into UTF-8.
class SingleByteDecoder : public Decoder {
  public:
    SingleByteDecoder(const HighHalf& high, const text::TextSink& sink)
        : high_(high), encoder_(OpenEncoder("UTF-8"), true, sink) {}

    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        std::string_view input = bytes;
        while (!input.empty()) {
            const std::size_t length = std::min(input.size(), buffer_.size());
            for (std::size_t i = 0; i < length; ++i) {
                const auto byte = static_cast<unsigned char>(input[i]);
                buffer_[i] = byte < 0x80 ? byte : high_[byte - 0x80];
            }
            input.remove_prefix(length);
            encoder_.Write(buffer_.data(), length, false);
        }
        return ZeroAt(bytes, at);
    }
    void Finish() override { encoder_.Write(buffer_.data(), 0, true); }

  private:
    const HighHalf& high_;
    Utf16Encoder encoder_;
    std::array<UChar, 8192> buffer_;
};

// The encodings behind these labels are unsafe to guess at: the whole page
// stands for one malformed sequence.
class ReplacementDecoder : public Decoder {
  public:
    ReplacementDecoder(bool utf8, const text::TextSink& sink) : utf8_(utf8), sink_(sink) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t) override {
        if (!said_ && !bytes.empty()) sink_(utf8_ ? "\xEF\xBF\xBD" : "?");
        said_ = said_ || !bytes.empty();
        return std::nullopt;
    }
    void Finish() override {}

  private:
    bool utf8_;
    const text::TextSink& sink_;
    bool said_ = false;
};

// A decoder into UTF-8 made to give code page 936: its text goes on through
// Utf8ToGbk, whose table does what ICU's encoder would do for each
// character without ICU's call for each one the code page lacks. The
// first zero character is read off the UTF-8 (a zero byte there is one),
// whatever the page's encoding made of its bytes.
class GbkThroughUtf8 : public Decoder {
  public:
    template <typename MakeDecoder>
    GbkThroughUtf8(const text::TextSink& sink, MakeDecoder makeDecoder)
        : encoder_(sink),
          toEncoder_([this](std::string_view utf8) {
              FeedNotingZero(
                  utf8, atZero_, [this](std::string_view part) { encoder_.Feed(part); },
                  [this] { return encoder_.Unwritable(); });
          }),
          decoder_(makeDecoder(toEncoder_)) {}
    std::optional<std::uint64_t> Feed(std::string_view bytes, std::uint64_t at) override {
        return decoder_->Feed(bytes, at);
    }
    void Finish() override {
        decoder_->Finish();
        encoder_.Finish();
    }
    std::uint64_t Unwritable() const override { return encoder_.Unwritable(); }
    std::uint64_t UnwritableBeforeZero() const override {
        return atZero_.value_or(encoder_.Unwritable());
    }

  private:
    Utf8ToGbk encoder_;
    std::optional<std::uint64_t> atZero_;
    text::TextSink toEncoder_;
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace

PageDecoder::PageDecoder(const DecodeOptions& options, text::TextSink sink)
    : contentType_(options.contentType),
      chosen_(options.chosen),
      form_(options.form),
      sink_(std::move(sink)) {}

PageDecoder::~PageDecoder() = default;

void PageDecoder::Start(Encoding encoding, std::size_t validUtf8Bytes, std::string_view rest) {
    encoding_ = encoding;
    zeroBeforeStart_ = firstZero_.has_value();
    const bool utf8 = form_ == TextForm::kUtf8;
    // A decoder into UTF-8, in the text's form.
    const auto inForm = [&](auto makeDecoder) -> std::unique_ptr<Decoder> {
        if (utf8) return makeDecoder(sink_);
        return std::make_unique<GbkThroughUtf8>(sink_, makeDecoder);
    };
    switch (encoding) {
        case Encoding::kUtf8:
            if (utf8) {
                decoder_ = std::make_unique<Utf8Decoder>(validUtf8Bytes, sink_);
            } else {
                decoder_ = std::make_unique<Utf8GbkDecoder>(sink_);
            }
            break;
        case Encoding::kGbk:
            if (!utf8) {
                decoder_ = std::make_unique<RawDecoder>(sink_);
                break;
            }
            [[fallthrough]];
        case Encoding::kGb18030:
            decoder_ = inForm([](const text::TextSink& to) -> std::unique_ptr<Decoder> {
                return std::make_unique<GbkUtf8Decoder>(to);
            });
            break;
        case Encoding::kReplacement:
            decoder_ = std::make_unique<ReplacementDecoder>(utf8, sink_);
            break;
        case Encoding::kIso8859_16:
        case Encoding::kXUserDefined: {
            static const HighHalf kIso8859_16 = Iso8859_16();
            static const HighHalf kXUserDefined = XUserDefined();
            const HighHalf& high = encoding == Encoding::kIso8859_16 ? kIso8859_16 : kXUserDefined;
            decoder_ = inForm([&high](const text::TextSink& to) -> std::unique_ptr<Decoder> {
                return std::make_unique<SingleByteDecoder>(high, to);
            });
            break;
        }
        default:
            // Straight into the text's form.
            if (const EastAsianTable* table = EastAsianTableFor(encoding, !utf8)) {
                decoder_ = std::make_unique<EastAsianDecoder>(*table, sink_);
                break;
            }
            decoder_ = inForm([encoding](const text::TextSink& to) -> std::unique_ptr<Decoder> {
                return std::make_unique<IcuDecoder>(OpenPageDecoder(encoding), to);
            });
            break;
    }
    // `rest` ends where the page has been read to.
    if (!rest.empty()) NoteZero(decoder_->Feed(rest, read_ - rest.size()));
}

std::uint64_t PageDecoder::Unwritable() const {
    return decoder_ ? decoder_->Unwritable() : 0;
}

std::uint64_t PageDecoder::UnwritableBeforeZero() const {
    // A zero in the ASCII that went out before the decision comes before
    // every character the decoder made.
    if (!decoder_ || zeroBeforeStart_) return 0;
    return decoder_->UnwritableBeforeZero();
}

bool PageDecoder::CanSettle(std::string_view bytes) const {
    if (chosen_) return bytes.size() >= 3;
    if (!undeclared_) return bytes.size() >= kPrescanMaxBytes;
    return bytes.size() >= kUtf8SniffBytes + 3;
}

std::string_view PageDecoder::Settle(std::string_view bytes, bool complete) {
    if (chosen_) {
        // Only a byte-order mark beats the user's word; its longest form
        // takes three bytes.
        if (bytes.size() < 3 && !complete) return bytes;
        const std::optional<PageEncoding> mark = ByteOrderMark(bytes);
        const std::size_t markBytes = mark ? mark->markBytes : 0;
        Start(mark ? mark->encoding : *chosen_, 0, bytes.substr(markBytes));
        return {};
    }
    if (!undeclared_) {
        // A declaration may lie anywhere in the prescan's reach.
        if (bytes.size() < kPrescanMaxBytes && !complete) return bytes;
        if (const auto declared = DeclaredEncoding(bytes, contentType_)) {
            Start(declared->encoding, 0, bytes.substr(declared->markBytes));
            return {};
        }
        undeclared_ = true;
    }
    // ASCII reads the same whatever the decision: it goes on at once. A
    // zero byte is ASCII here and to the UTF-8 check, which reads on past
    // it: a zero byte decides nothing.
    const std::size_t first = FirstNonAscii(bytes);
    if (first > 0) {
        NoteZero(ZeroAt(bytes.substr(0, first), read_ - bytes.size()));
        sink_(bytes.substr(0, first));
    }
    if (first == bytes.size()) return {};
    const std::string_view rest = bytes.substr(first);
    if (!complete && rest.size() < kUtf8SniffBytes + 3) return rest;
    const PageEncoding sniffed = SniffUndeclared(rest);
    Start(sniffed.encoding, sniffed.validUtf8Bytes, rest);
    return {};
}

void PageDecoder::Feed(std::string_view bytes) {
    if (finished_ || bytes.empty()) return;
    read_ += bytes.size();
    if (decoder_) {
        NoteZero(decoder_->Feed(bytes, read_ - bytes.size()));
        return;
    }
    if (held_.empty()) {
        held_.assign(Settle(bytes, false));
        return;
    }
    held_.append(bytes);
    // Still short of the decision: only the count of bytes held is looked
    // at, so that a page that trickles in byte by byte costs no more than
    // one in blocks.
    if (!CanSettle(held_)) return;
    const std::size_t keep = Settle(held_, false).size();
    held_.erase(0, held_.size() - keep);
}

void PageDecoder::Finish() {
    if (finished_) return;
    if (!decoder_) {
        Settle(held_, true);
        held_.clear();
    }
    if (decoder_) decoder_->Finish();
    finished_ = true;
}

void PageDecoder::FeedAll(std::string_view bytes) {
    if (!finished_ && !decoder_ && held_.empty()) {
        read_ += bytes.size();
        Settle(bytes, true);
    } else {
        Feed(bytes);
    }
    Finish();
}

void PageDecoder::NoteZero(std::optional<std::uint64_t> at) {
    if (at && !firstZero_) firstZero_ = at;
}

}  // namespace qoril::decode
