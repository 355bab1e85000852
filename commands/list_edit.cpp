// The list's own commands: adding without repeats, moving, removing and
// emptying, each one new order for the front.
#include "list_edit.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "commands.h"

namespace qoril::sources {

namespace {

// Which of `count` rows `rows` names.
std::vector<bool> Chosen(int count, const std::vector<int>& rows) {
    // A negative count gives an empty vector. Rows below zero or past the end are dropped, and a
    // repeated row only sets the same flag again.
    std::vector<bool> chosen(static_cast<std::size_t>(std::max(count, 0)), false);
    for (int row : rows) {
        if (row >= 0 && row < count) chosen[static_cast<std::size_t>(row)] = true;
    }
    return chosen;
}

// True only for the identity order of exactly `count` entries. An order of another length, such as
// one after a removal, always counts as a change.
bool Unchanged(const std::vector<int>& order, int count) {
    if (static_cast<int>(order.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<std::size_t>(i)] != i) return false;
    }
    return true;
}

// Hands a new order to the front, unless it is the old one or the front
// is busy.
void Reorder(Host& host, const std::vector<int>& order) {
    if (host.Busy() || Unchanged(order, host.ItemCount())) return;
    host.ReorderSources(order);
}

// The items of the list as they stand, for the defaults below.
void ReadItems(const SourceListEditor& list, std::vector<std::string>& texts,
               std::vector<bool>& ticks) {
    // Reading up to the smaller of the item count and the entry count keeps texts, ticks and
    // entries the same length when the two counts differ.
    const int count = std::min(list.ItemCount(), static_cast<int>(list.Sources().size()));
    for (int i = 0; i < count; ++i) {
        texts.push_back(list.ItemText(i));
        ticks.push_back(list.ItemTicked(i));
    }
}

}  // namespace

void SourceListEditor::AppendSources(SourceList sources, const std::vector<std::string>& texts,
                                     const std::vector<bool>& ticks) {
    SourceList all = Sources();
    std::vector<std::string> allTexts;
    std::vector<bool> allTicks;
    ReadItems(*this, allTexts, allTicks);
    // Trimming the copied entries to the items read keeps entry i with item i, so that the new
    // entries go right after them.
    all.resize(allTexts.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        all.push_back(std::move(sources[i]));
        allTexts.push_back(i < texts.size() ? texts[i] : std::string());
        allTicks.push_back(i < ticks.size() && ticks[i]);
    }
    ReplaceSources(std::move(all), allTexts, allTicks);
}

void SourceListEditor::ReorderSources(const std::vector<int>& order) {
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    ReadItems(*this, texts, ticks);
    SourceList sources;
    std::vector<std::string> newTexts;
    std::vector<bool> newTicks;
    for (int from : order) {
        // An index outside the items read is skipped rather than read past the end. An empty order
        // keeps no entry.
        if (from < 0 || from >= static_cast<int>(texts.size())) continue;
        const auto at = static_cast<std::size_t>(from);
        sources.push_back(Sources()[at]);
        newTexts.push_back(texts[at]);
        newTicks.push_back(ticks[at]);
    }
    ReplaceSources(std::move(sources), newTexts, newTicks);
}

int AddSources(SourceListEditor& list, SourceList sources, const std::vector<std::string>& texts,
               const std::vector<bool>& ticks) {
    std::unordered_set<std::string> listed;
    for (const Source& source : list.Sources())
        listed.insert(source.location);
    // Where each location of this import went among the entries added.
    std::unordered_map<std::string, std::size_t> added;
    SourceList newSources;
    std::vector<std::string> newTexts;
    std::vector<bool> newTicks;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const bool ticked = i < ticks.size() && ticks[i];
        if (listed.count(sources[i].location) != 0) continue;
        // The first time a location comes, it records its slot among the added entries. A repeat
        // adds nothing but passes its tick to that slot, so ticks combine by "or": unticked then
        // ticked ends ticked.
        const auto [at, fresh] = added.try_emplace(sources[i].location, newSources.size());
        if (!fresh) {
            if (ticked) newTicks[at->second] = true;
            continue;
        }
        newSources.push_back(std::move(sources[i]));
        newTexts.push_back(i < texts.size() ? texts[i] : std::string());
        newTicks.push_back(ticked);
    }
    if (newSources.empty()) return 0;
    const int count = static_cast<int>(newSources.size());
    list.AppendSources(std::move(newSources), newTexts, newTicks);
    return count;
}

std::vector<int> OrderAfterStep(int count, const std::vector<int>& rows, int step) {
    std::vector<bool> chosen = Chosen(count, rows);
    std::vector<int> order(chosen.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    if (step == 0 || order.empty()) return order;
    // Up: from the top, each chosen row swaps with an unchosen one above
    // it; a chosen row at the top holds the ones below it back. Down is the
    // same from the bottom.
    const bool up = step < 0;
    const std::size_t last = order.size() - 1;
    // Example: count 4, rows {1,2}, step -1. At k=1, row 1 swaps with 0, giving [1,0,2,3], and its
    // chosen flag moves with it. At k=2, row 2 swaps past the now unchosen 0, giving [1,2,0,3].
    // With rows {0,1}, row 0 has nowhere to go and row 1 sees a chosen row above it, so the order
    // stays.
    for (std::size_t k = 1; k <= last; ++k) {
        const std::size_t i = up ? k : last - k;
        const std::size_t next = up ? i - 1 : i + 1;
        if (chosen[i] && !chosen[next]) {
            std::swap(order[i], order[next]);
            chosen[i] = false;
            chosen[next] = true;
        }
    }
    return order;
}

std::vector<int> OrderAfterMove(int count, const std::vector<int>& rows, int before) {
    const std::vector<bool> chosen = Chosen(count, rows);
    std::vector<int> moved;
    std::vector<int> order;
    std::size_t at = 0;  // where the moved entries go among those that stay
    for (int i = 0; i < count; ++i) {
        if (chosen[static_cast<std::size_t>(i)]) {
            moved.push_back(i);
        } else {
            // `at` is set one past the place this staying entry takes, so the moved block lands
            // after the last staying entry before `before`. Example: count 5, rows {0,1}, before 3
            // gives staying [2,3,4] with at 1, and the result [2,0,1,3,4].
            if (i < before) at = order.size() + 1;
            order.push_back(i);
        }
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
    return order;
}

std::vector<int> OrderAfterRemoval(int count, const std::vector<int>& rows) {
    const std::vector<bool> chosen = Chosen(count, rows);
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        if (!chosen[static_cast<std::size_t>(i)]) order.push_back(i);
    }
    return order;
}

void StepSourceEntries(Host& host, const std::vector<int>& rows, int step) {
    Reorder(host, OrderAfterStep(host.ItemCount(), rows, step));
}

void MoveSourceEntries(Host& host, const std::vector<int>& rows, int before) {
    Reorder(host, OrderAfterMove(host.ItemCount(), rows, before));
}

void RemoveSourceEntries(Host& host, const std::vector<int>& rows) {
    Reorder(host, OrderAfterRemoval(host.ItemCount(), rows));
}

bool ClearSourceList(Host& host) {
    const int count = host.ItemCount();
    if (host.Busy() || count == 0) return false;
    // The state is read again once the question is answered, so a front that began closing or
    // turned busy meanwhile is left as it is.
    if (!host.AskConfirm("确定要清空列表中的 " + std::to_string(count) + " 项吗？", "清空列表") ||
        host.Closing() || host.Busy()) {
        return false;
    }
    ClearPreview(host);
    // An order that names no entry makes every entry go.
    host.ReorderSources({});
    return true;
}

}  // namespace qoril::sources
