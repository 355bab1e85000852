// The program-wide state that the window's commands share. It lives from
// program start to exit, on the window's thread only; no other thread ever
// sees it.
#pragma once

#include <string>
#include <vector>

#include "text/ansi_text.h"

namespace qoril::app {

// Locations of the listed sources, each a full local path or a web address
// (ANSI text). Entry i belongs to item i of the source list control; only
// the two import commands replace it, whole, together with the control.
using SourceList = std::vector<text::AnsiText>;

// What the entries of the source list are.
enum class SourceMode { kLocalFiles, kWebAddresses };

struct ProgramState {
    SourceList sourceList;
    SourceMode sourceMode = SourceMode::kLocalFiles;
};

}  // namespace qoril::app
