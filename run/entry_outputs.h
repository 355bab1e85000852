// Where the text of an entry goes as a worker makes it: its own file, a
// part kept aside for the merged file, or (the link import) the page
// collected in memory. The run's thread then takes each in list order.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sources/chain.h"
#include "spool.h"
#include "write_file.h"

namespace qoril::sources {

class EntryOutput : public TextOutput {
  public:
    // Before the source is read: a fault here (the file cannot be made)
    // leaves the source unread.
    virtual WriteFault Opened() { return {}; }
    // After it: `whole` when the source gave all its text; a text that is
    // not whole is dropped here. Says what went wrong with the output.
    virtual WriteFault Finished(bool whole) = 0;

    void EndedAtZero(std::uint64_t byte) override { endedAtZero = byte; }
    // Where the rules ended the text at a zero byte (see
    // TextOutput::EndedAtZero), if they did.
    std::optional<std::uint64_t> endedAtZero;

    void Unwritable(std::uint64_t characters) override { unwritable = characters; }
    // How many characters the output encoding could not hold, if any.
    std::uint64_t unwritable = 0;
};

// The files a run reads (its local sources), so that none is written over
// under another name: known by their inode numbers, and, once Find has
// looked through the run's folder, those in it by their names without
// letter case. A folder that ignores case takes "notes.txt" for a source
// "notes.TXT", and FUSE gives each spelling an inode number of its own.
class OwnFiles {
  public:
    explicit OwnFiles(const SourceList& sources);
    // Notes which sources lie in `folder`: those whose folder is it, and
    // those that its entries of the same name without case are. Once,
    // before the run writes; Holds may then be asked from any thread.
    void Find(const OutputFolder& folder);
    // Whether `name` in `folder` is one of them.
    bool Holds(const OutputFolder& folder, const std::string& name) const;

  private:
    std::vector<std::string> paths_;
    std::set<std::pair<dev_t, ino_t>> ids_;
    std::set<std::string> foldedNames_;  // FoldedName of those in the folder
};

// An entry's text streamed into its file, made without a name in the
// run's folder; Commit, on the run's thread, gives it its name. A file
// named after its page's title gets that name only then: it is made with
// no name at all, and the title is kept as the page goes by.
class FileOutput : public EntryOutput {
  public:
    // The file's name, checked before the source is read.
    FileOutput(const OutputFolder& folder, std::string name, const OwnFiles& own)
        : folder_(folder), name_(std::move(name)), own_(own) {}
    // A file named after its page's title, when it is whole.
    FileOutput(const OutputFolder& folder, const OwnFiles& own)
        : folder_(folder), own_(own), titled_(true) {}

    WriteFault Opened() override;
    bool Write(std::string_view bytes) override;
    void Restart() override;
    bool WantsTitle() const override { return titled_; }
    void Titled(std::string title) override { title_ = std::move(title); }
    WriteFault Finished(bool whole) override;
    // Names the whole text; what it says is the file's fault.
    WriteFault Commit();
    // Names the whole text `name` (a file opened for a title).
    WriteFault Commit(const std::string& name);
    // The page's title, UTF-8: empty when it had none.
    const std::string& Title() const { return title_; }

  private:
    const OutputFolder& folder_;
    std::string name_;
    const OwnFiles& own_;
    bool titled_ = false;
    std::string title_;
    AtomicFile file_;
    WriteFault fault_;
};

// What a merged entry needs of its text (merged_entry.h): its first
// bytes, to see whether it already opens with its heading line, and its
// last, to count the line breaks it ends with.
inline constexpr std::size_t kMergedHeadBytes = 8 << 10;
inline constexpr std::size_t kMergedTailBytes = 8;

// An entry's text kept aside (in memory, the rest in an unnamed file in
// the run's folder) until the run appends it to the merged file. A
// `headed` part (the readable and the main-text style, whose entries open
// with their headings, merged_entry.h) also keeps the page's heading and
// title, and the first and last bytes of the text.
class PartOutput : public EntryOutput {
  public:
    PartOutput(const OutputFolder& folder, bool headed);
    bool Write(std::string_view bytes) override;
    void Restart() override;
    bool WantsTitle() const override { return headed_; }
    void Titled(std::string title) override { title_ = std::move(title); }
    bool WantsHeading() const override { return headed_; }
    void Headed(std::string heading) override { heading_ = std::move(heading); }
    WriteFault Finished(bool whole) override;
    const Spool& Text() const { return spool_; }
    // UTF-8, empty when the page had none.
    const std::string& Title() const { return title_; }
    const std::string& Heading() const { return heading_; }
    // The text's first kMergedHeadBytes and last kMergedTailBytes.
    std::string_view Head() const { return head_; }
    std::string_view Tail() const { return tail_; }

  private:
    Spool spool_;
    SpoolOutput out_;
    bool headed_;
    std::string title_;
    std::string heading_;
    std::string head_;
    std::string tail_;
};

// A text collected whole in memory, for what needs all of it at once (the
// link import searches a whole page). The chain's text limit bounds it.
// What came is kept whether the source gave all of it or not.
class CollectedOutput : public EntryOutput {
  public:
    bool Write(std::string_view bytes) override;
    void Restart() override {
        text.clear();
        zero_ = false;
        encoding = decode::Encoding::kUtf8;
    }
    void Decoded(decode::Encoding found) override { encoding = found; }
    WriteFault Finished(bool whole) override;

    std::string text;                                     // the page up to its first zero byte
    decode::Encoding encoding = decode::Encoding::kUtf8;  // the page's own

  private:
    bool zero_ = false;  // the page's first zero byte has come
};

// Text kept up to `limit` bytes and no more: the rest is not wanted, but
// the source goes on (the preview's boxes). `cut` tells whether something
// was left out; the kept text never ends inside a character of `form`.
class BoundedOutput : public TextOutput {
  public:
    BoundedOutput(std::size_t limit, decode::TextForm form, bool stopWhenFull)
        : limit_(limit), form_(form), stopWhenFull_(stopWhenFull) {}
    bool Write(std::string_view bytes) override;
    void Restart() override;
    // The text, cut after its last whole character when it was cut.
    std::string Take();
    bool cut = false;

  private:
    std::size_t limit_;
    decode::TextForm form_;
    bool stopWhenFull_;
    std::string text_;
};

}  // namespace qoril::sources
