// The source list as its user builds it: entries added without repeats,
// removed, moved and the whole list emptied. Each command hands the front
// one new order (SourceListEditor::ReorderSources), so that the entries and
// their items never part; the run and the merged file then follow the
// list's order as they always do.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace qoril::sources {

// Adds the entries an import found after those listed, each with the item
// of texts[i] and ticks[i], leaving out every entry whose location (path
// or address, byte for byte) is listed already: the entries listed keep
// their items and places. Within `sources`, a location that comes again is
// left out too, its tick going to the first one, so that a page asked for
// (ticked) that an earlier page linked (unticked) ends ticked. Returns how
// many entries were added.
int AddSources(SourceListEditor& list, SourceList sources, const std::vector<std::string>& texts,
               const std::vector<bool>& ticks);

// The orders the commands below hand to ReorderSources, for a list of
// `count` entries. `rows` may come in any order, repeat, or name rows past
// the end (left out).
//
// Each of `rows` one place up (step -1) or down (+1); a row at the edge
// stays, and so do the rows it holds back, so that a block keeps its shape.
std::vector<int> OrderAfterStep(int count, const std::vector<int>& rows, int step);
// The entries of `rows`, in list order, put before the entry that was at
// row `before` (`count` or more: at the end); when that entry is among
// them, before the first entry after it that is not.
std::vector<int> OrderAfterMove(int count, const std::vector<int>& rows, int before);
// The entries of `rows` gone.
std::vector<int> OrderAfterRemoval(int count, const std::vector<int>& rows);

// Ctrl+Up and Ctrl+Down: moves the entries of `rows` one place. Refused
// while the front is busy (a run reads the list by row).
void StepSourceEntries(Host& host, const std::vector<int>& rows, int step);
// A drag within the list: moves the entries of `rows` before row `before`.
void MoveSourceEntries(Host& host, const std::vector<int>& rows, int before);
// Delete: removes the entries of `rows`.
void RemoveSourceEntries(Host& host, const std::vector<int>& rows);
// "清空列表": after a question ("确定要清空列表中的 N 项吗？"), empties the
// list and the preview boxes. An empty list, or a busy front: nothing is
// asked and nothing changes. True when the list was emptied.
bool ClearSourceList(Host& host);

}  // namespace qoril::sources
