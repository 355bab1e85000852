#include "entry_outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sources/entry_names.h"

namespace qoril::sources {

OwnFiles::OwnFiles(const SourceList& sources) {
    for (const Source& source : sources) {
        struct stat info {};
        if (!source.IsWeb() && ::stat(source.location.c_str(), &info) == 0) {
            ids_.insert({info.st_dev, info.st_ino});
            paths_.push_back(source.location);
        }
    }
}

void OwnFiles::Find(const OutputFolder& folder) {
    struct stat self {};
    if (paths_.empty() || ::fstat(folder.Descriptor(), &self) != 0) return;
    // A source whose path names the run's folder as its own.
    std::set<std::string> sourceNames;
    for (const std::string& path : paths_) {
        const std::string name(FileNameOf(path));
        const std::string parent = path.size() == name.size() ? std::string(".")
                                   : path.size() == name.size() + 1
                                       ? std::string("/")
                                       : path.substr(0, path.size() - name.size() - 1);
        struct stat info {};
        if (::stat(parent.c_str(), &info) == 0 && info.st_dev == self.st_dev &&
            info.st_ino == self.st_ino) {
            foldedNames_.insert(FoldedName(name));
        }
        sourceNames.insert(FoldedName(name));
    }
    // A source reached through another spelling of the folder: an entry of
    // the folder that has a source's name without case, and is that source
    // by its inode. Only those few entries are looked at.
    const int listFd = ::openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        std::string folded = FoldedName(entry->d_name);
        if (sourceNames.count(folded) == 0 || foldedNames_.count(folded) != 0) continue;
        struct stat info {};
        if (::fstatat(folder.Descriptor(), entry->d_name, &info, 0) == 0 &&
            ids_.count({info.st_dev, info.st_ino}) != 0) {
            foldedNames_.insert(std::move(folded));
        }
    }
    ::closedir(listing);
}

bool OwnFiles::Holds(const OutputFolder& folder, const std::string& name) const {
    if (ids_.empty()) return false;
    if (!foldedNames_.empty() && foldedNames_.count(FoldedName(name)) != 0) return true;
    struct stat info {};
    return ::fstatat(folder.Descriptor(), name.c_str(), &info, 0) == 0 &&
           ids_.count({info.st_dev, info.st_ino}) != 0;
}

WriteFault FileOutput::Opened() {
    if (titled_) {
        fault_ = file_.OpenUnnamed(folder_);
        return fault_;
    }
    if (own_.Holds(folder_, name_)) fault_ = {WriteFault::kOwnSource};
    if (!fault_) fault_ = file_.Open(folder_, name_);
    return fault_;
}

bool FileOutput::Write(std::string_view bytes) {
    if (!fault_) fault_ = file_.Write(bytes);
    return !fault_;
}

void FileOutput::Restart() {
    title_.clear();
    if (!fault_) fault_ = file_.Restart();
}

WriteFault FileOutput::Finished(bool whole) {
    if (!whole) file_.Abandon();
    return fault_;
}

WriteFault FileOutput::Commit() {
    if (!fault_) fault_ = file_.Commit();
    return fault_;
}

WriteFault FileOutput::Commit(const std::string& name) {
    if (!fault_ && own_.Holds(folder_, name)) {
        file_.Abandon();
        fault_ = {WriteFault::kOwnSource};
    }
    if (!fault_) fault_ = file_.Commit(name);
    return fault_;
}

namespace {

// A part holds at most this much in memory, the rest in a file: a run
// keeps several parts ahead of the merged file, one for each entry
// converted and not yet appended.
constexpr std::size_t kPartMemoryBytes = std::size_t{256} << 10;

}  // namespace

PartOutput::PartOutput(const OutputFolder& folder, bool headed)
    : spool_(folder.Descriptor(), kPartMemoryBytes), out_(spool_), headed_(headed) {}

bool PartOutput::Write(std::string_view bytes) {
    if (headed_) {
        if (head_.size() < kMergedHeadBytes) {
            head_.append(bytes.substr(0, kMergedHeadBytes - head_.size()));
        }
        if (bytes.size() >= kMergedTailBytes) {
            tail_.assign(bytes.substr(bytes.size() - kMergedTailBytes));
        } else {
            tail_.append(bytes);
            if (tail_.size() > kMergedTailBytes) tail_.erase(0, tail_.size() - kMergedTailBytes);
        }
    }
    return out_.Write(bytes);
}

void PartOutput::Restart() {
    out_.Restart();
    title_.clear();
    heading_.clear();
    head_.clear();
    tail_.clear();
}

WriteFault PartOutput::Finished(bool whole) {
    if (!whole) spool_.Clear();
    return out_.fault;
}

bool CollectedOutput::Write(std::string_view bytes) {
    // The link import searches a page up to its first zero byte, as it
    // always has: no address or link text it lists holds one.
    if (zero_) return true;
    const std::size_t zero = bytes.find('\0');
    zero_ = zero != std::string_view::npos;
    text.append(bytes.substr(0, zero));
    return true;
}

WriteFault CollectedOutput::Finished(bool) {
    return {};
}

bool BoundedOutput::Write(std::string_view bytes) {
    if (text_.size() < limit_) {
        const std::size_t room = limit_ - text_.size();
        text_.append(bytes.substr(0, room));
        if (bytes.size() <= room) return true;
    }
    cut = true;
    return !stopWhenFull_;
}

void BoundedOutput::Restart() {
    text_.clear();
    cut = false;
}

std::string BoundedOutput::Take() {
    if (cut) {
        // Back to the start of the last character, which may be cut short.
        std::size_t end = text_.size();
        if (form_ == decode::TextForm::kUtf8) {
            while (end > 0 && (static_cast<unsigned char>(text_[end - 1]) & 0xC0) == 0x80)
                --end;
            if (end > 0 && static_cast<unsigned char>(text_[end - 1]) >= 0xC0) --end;
        } else {
            // In code page 936 a lead byte cannot be told from a trail byte
            // backwards: the text is walked from its start.
            std::size_t pos = 0;
            while (pos < text_.size()) {
                const std::size_t length = text::CharLengthAt(text_, pos);
                if (pos + length > text_.size()) break;
                pos += length;
            }
            end = pos;
        }
        text_.resize(end);
    }
    return std::move(text_);
}

}  // namespace qoril::sources
