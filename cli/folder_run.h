// Conversion into a folder (-o, --merge): the window's conversion run
// (sources::ConversionRun, the run its "开始转换" also carries out) through
// a front of the command line's own, then what the run reports, in the
// command line's words.
#pragma once

#include <memory>
#include <vector>

#include "follow.h"
#include "options.h"
#include "run/host_gate.h"
#include "run_summary.h"

namespace qoril::cli {

// The window's conversion run into the output folder, then its report;
// `tally` counts the sources written and failed.
int ConvertIntoFolder(const Options& options, const std::vector<Input>& inputs,
                      std::shared_ptr<sources::HostGate> gate, Tally& tally);

}  // namespace qoril::cli
