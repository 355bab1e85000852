/*
 * Decides a run's work before anything is read: PlanEntries keeps the ticked entries in list order
 * and gives each local one a ".txt" name through UniqueFileName, while TakenNames compares names
 * after FoldedName so that case variants clash. The other functions name the merged file, judge a
 * typed name, and check the output folder.
 */
#include "run_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sources/entry_names.h"

namespace qoril::sources {

namespace {

constexpr char kTextExtension[] = ".txt";
// The terminating null is not counted, so this is 4.
constexpr std::size_t kTextExtensionBytes = sizeof kTextExtension - 1;

}  // namespace

bool TakenNames::Take(const std::string& name) {
    return folded_.insert(FoldedName(name)).second;
}

std::string UniqueFileName(const std::string& base, TakenNames& taken) {
    std::string name =
        std::string(CutName(base, kFileNameBytes - kTextExtensionBytes)) + kTextExtension;
    // The plain name is tried first; each clash tries the next number, so a third "Ch" becomes "Ch
    // (3).txt". The base is cut again for each suffix, so a longer number still fits
    // kFileNameBytes.
    for (int number = 2; !taken.Take(name); ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")" + kTextExtension;
        name = std::string(CutName(base, kFileNameBytes - suffix.size())) + suffix;
    }
    return name;
}

std::string TitledBaseName(const PlannedEntry& entry, const std::string& title) {
    std::string base = TitleFileBase(title);
    if (base.empty()) base = EntryBaseName(entry.source, entry.itemText);
    return base;
}

std::vector<PlannedEntry> PlanEntries(const SourceList& sources,
                                      const std::vector<std::string>& itemTexts,
                                      const std::vector<bool>& ticked) {
    std::vector<PlannedEntry> entries;
    TakenNames taken;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Entries past the end of `ticked` count as unticked; those past `itemTexts` get an empty
        // item text.
        if (i >= ticked.size() || !ticked[i]) continue;
        const std::string itemText = i < itemTexts.size() ? itemTexts[i] : std::string();
        if (sources[i].IsWeb()) {
            // Page entries take no name from `taken` here, so only local names can clash in this
            // plan.
            entries.push_back({static_cast<int>(i), sources[i], itemText, {}, true});
            continue;
        }
        std::string name = UniqueFileName(EntryBaseName(sources[i], itemText), taken);
        entries.push_back({static_cast<int>(i), sources[i], itemText, std::move(name)});
    }
    return entries;
}

std::string MergedFileName(const std::string& typed, const std::string& offered) {
    std::string name = CleanName(typed);
    if (name.empty()) name = CleanOutputName(offered);
    return std::string(CutName(name, kFileNameBytes - kTextExtensionBytes)) + kTextExtension;
}

NameFault MergedNameFault(const std::string& typed) {
    const std::string name = CleanName(typed);
    // An empty cleaned name raises no fault because MergedFileName then uses `offered`.
    return name.empty() ? NameFault::kNone : CheckFileName(name + kTextExtension);
}

bool IsUsableFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace qoril::sources
