// The texts (or, with --decoded, the decoded pages) of a call's sources to
// standard output, the call's mode without -o and --merge.
#pragma once

#include <memory>
#include <vector>

#include "follow.h"
#include "options.h"
#include "run/host_gate.h"
#include "run_summary.h"

namespace qoril::cli {

// Every source's text (or decoded page) to standard output, one after
// another, each followed by CR LF when there are several. A text goes out
// once its source has been read to the end: nothing of a source that
// failed is written, as what came of it (an error page, a cut body) would
// pass for its text. `tally` counts the texts written and the sources that
// gave none.
int WriteToStandardOutput(const Options& options, const std::vector<Input>& inputs,
                          std::shared_ptr<sources::HostGate> gate, Tally& tally);

}  // namespace qoril::cli
