#include "run_plan.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qoril::sources {

std::string EntryBaseName(const Source& source, const std::string& itemText) {
    const bool local = !source.IsWeb();
    return DeriveOutputName(local ? std::string(FileNameOf(source.location)) : itemText, local);
}

std::vector<PlannedEntry> PlanEntries(const SourceList& sources,
                                      const std::vector<std::string>& itemTexts,
                                      const std::vector<bool>& ticked) {
    std::vector<PlannedEntry> entries;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i >= ticked.size() || !ticked[i]) continue;
        const std::string itemText = i < itemTexts.size() ? itemTexts[i] : std::string();
        const std::string base = EntryBaseName(sources[i], itemText);
        std::string name = base + ".txt";
        for (int number = 2; !taken.insert(name).second; ++number)
            name = base + " (" + std::to_string(number) + ").txt";
        entries.push_back({static_cast<int>(i), sources[i], itemText, std::move(name)});
    }
    return entries;
}

std::string MergedFileName(const std::string& typed, const std::string& offered) {
    std::string name = RemoveIllegalNameChars(typed);
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty()) name = CleanOutputName(offered);
    return name + ".txt";
}

bool IsUsableFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace qoril::sources
