/*
 * Plans an import's output files. Each ticked entry gets a base name by its kind, and
 * UniqueFileName numbers repeats against one set of names already taken. It also names a merged
 * file and checks that an output folder can take new files.
 */
#include "run_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include "entry_names.h"

namespace qoril::sources {

std::string EntryBaseName(const Source& source, const std::string& itemText) {
    switch (source.kind) {
        case SourceKind::kLocalFile:
            return DeriveOutputName(FileNameOf(source.location), true);
        case SourceKind::kWebPage:
            return CleanOutputName(AddressName(source.location));
        case SourceKind::kWebLink:
            // A link found on a page is named from its item text, not its address.
            break;
    }
    return DeriveOutputName(itemText, false);
}

std::string UniqueFileName(const std::string& base, std::set<std::string>& taken) {
    std::string name = base + ".txt";
    // Inserting is the test, so a returned name is already taken: "a" three times gives "a.txt",
    // "a (2).txt", "a (3).txt".
    for (int number = 2; !taken.insert(name).second; ++number)
        name = base + " (" + std::to_string(number) + ").txt";
    return name;
}

std::string TitledBaseName(const PlannedEntry& entry, const std::string& title) {
    std::string base = TitleFileBase(title);
    // A title that cleans to nothing falls back to the entry's own name.
    if (base.empty()) base = EntryBaseName(entry.source, entry.itemText);
    return base;
}

std::vector<PlannedEntry> PlanEntries(const SourceList& sources,
                                      const std::vector<std::string>& itemTexts,
                                      const std::vector<bool>& ticked) {
    std::vector<PlannedEntry> entries;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Ticks missing at the end count as unticked.
        if (i >= ticked.size() || !ticked[i]) continue;
        const std::string itemText = i < itemTexts.size() ? itemTexts[i] : std::string();
        if (sources[i].kind == SourceKind::kWebPage) {
            // Web pages get no name here and claim none in `taken`; only they get the last field
            // set true.
            entries.push_back({static_cast<int>(i), sources[i], itemText, {}, true});
            continue;
        }
        std::string name = UniqueFileName(EntryBaseName(sources[i], itemText), taken);
        entries.push_back({static_cast<int>(i), sources[i], itemText, std::move(name)});
    }
    return entries;
}

std::string MergedFileName(const std::string& typed, const std::string& offered) {
    std::string name = RemoveIllegalNameChars(typed);
    // Leading dots go so the name is not hidden; a typed name of only dots falls back to
    // `offered`.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty()) name = CleanOutputName(offered);
    return name + ".txt";
}

bool IsUsableFolder(const std::string& folder) {
    struct stat info {};
    // Creating files in a folder needs both write and search permission on it.
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace qoril::sources
