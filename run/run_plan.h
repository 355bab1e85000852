// A conversion run as a front plans it, before anything is read: which
// entries, the file each text goes to, the folder, the merged file, the
// output encoding and how pages are fetched. The window fills it from its
// list and its dialogs, the command line from its options; ConversionRun
// carries it out.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pipeline.h"
#include "sources/chain.h"
#include "sources/source.h"
#include "sources/text_encoding.h"

namespace qoril::sources {

struct PlannedEntry {
    int index = -1;  // the entry's place in the front's list
    Source source;
    std::string itemText;  // UTF-8: the list's text, for messages
    // "NAME.txt", unique within the run: the file the text goes to (unless
    // the run is merged). Empty for a page entry until its text is whole:
    // it is named after the page's title, which only the page tells.
    std::string fileName;
    bool namedByTitle = false;
};

// What a front chooses for a run, the same for every entry: the output
// encoding, how a page becomes text, and how pages are fetched. The window
// takes it from its menus, the command line from its options; it reaches
// the run as the front gave it.
struct RunSettings {
    TextEncoding encoding = TextEncoding::kGbk;  // of the files written
    TextStyle style = TextStyle::kRules;
    // The encoding the user said the pages are in (ChainOptions::
    // inputEncoding); nothing: each page decides.
    std::optional<decode::Encoding> inputEncoding = {};
    // The workers, their look-ahead, the time-out, the retries and the
    // fetcher; the outputs and the chain are the run's own.
    WorkerOptions workers = {};
};

struct RunPlan {
    std::vector<PlannedEntry> entries = {};  // in list order
    std::string folder = {};                 // native path
    // Set: every text goes, in list order, into this one file ("NAME.txt")
    // instead of a file of its own.
    std::optional<std::string> mergedName = {};
    RunSettings settings = {};
};

// The file name of an entry, without ".txt": a local file's name without
// its extension, a link's item text, cleaned and cut to kFileBaseBytes. A page entry (whose item
// text is its address) is named after its title when it has one (see
// TitledFileName); this is the name it gets without one, from its address
// (AddressName).
std::string EntryBaseName(const Source& source, const std::string& itemText);

// The base name of a page entry's file once the page is read: its title
// (UTF-8, empty when it had none), or else the base name from its address.
std::string TitledBaseName(const PlannedEntry& entry, const std::string& title);

// The file names a run has given, compared as a folder that ignores letter
// case compares them (FoldedName): once "Chapter.txt" is taken, so is
// "chapter.txt", on every file system alike.
class TakenNames {
  public:
    // Takes `name`: false when it, or a name that differs from it only in
    // letter case, was taken before.
    bool Take(const std::string& name);

  private:
    std::set<std::string> folded_;
};

// "BASE.txt", or, while that is taken, "BASE (2).txt", "BASE (3).txt" and
// so on; `taken` takes the name given. The base is cut, after a whole
// character, where the name would not fit kFileNameBytes.
std::string UniqueFileName(const std::string& base, TakenNames& taken);

// The planned entries of `sources` whose `ticked` says so, in list order,
// each with its file name. The first entry of a name gets "NAME.txt", a
// later one "NAME (2).txt", "NAME (3).txt" and so on, so that no text of
// the run replaces another; files of earlier runs are replaced. Page
// entries are named by the run, after their titles, when each is read;
// the names of the others are theirs. Names that differ only in letter
// case count as one (TakenNames).
std::vector<PlannedEntry> PlanEntries(const SourceList& sources,
                                      const std::vector<std::string>& itemTexts,
                                      const std::vector<bool>& ticked);

// The merged file's name as a typed name gives it: cleaned as every output
// name is, `offered` (cleaned) when it cleans to nothing, and ".txt". A
// typed name too long for a file is cut after a whole character (the
// window's question; the command line refuses one, see MergedNameFault).
std::string MergedFileName(const std::string& typed, const std::string& offered);

// Why the merged file's name a user typed cannot be a file as it stands
// (it holds a control character, or is too long once cleaned and with
// ".txt"), or nothing. A name that cleans to nothing is no fault: the
// offered one stands in.
NameFault MergedNameFault(const std::string& typed);

// The folder is one a run can write into.
bool IsUsableFolder(const std::string& folder);

}  // namespace qoril::sources
