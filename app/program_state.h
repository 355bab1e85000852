// The program-wide state that the window's commands share. It lives from
// program start to exit, on the window's thread only; no other thread ever
// sees it.
#pragma once

#include "sources/source.h"

namespace qoril::app {

struct ProgramState {
    // The listed sources, each with its kind. Entry i belongs to item i of
    // the source list control; the commands change both together, through
    // the window's host (the imports add, the list's own commands move,
    // remove and empty).
    sources::SourceList sourceList;
};

}  // namespace qoril::app
