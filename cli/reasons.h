// Why a source gave no text or a file was not written, as the command line
// words it: in English its own short reasons ("HTTP 404 Not Found", "not
// written: the name is a folder"), in Chinese the window's.
#pragma once

#include <string>

#include "run/write_file.h"
#include "sources/source_fault.h"

namespace qoril::cli {

std::string SourceReason(const sources::SourceFault& fault);
std::string WriteReason(const sources::WriteFault& fault);

// The Chinese reasons in UTF-8, whatever the locale: the window's words for
// the same faults (commands/messages.h), which a test holds them to.
std::string ChineseReason(const sources::SourceFault& fault);
std::string ChineseReason(const sources::WriteFault& fault);

}  // namespace qoril::cli
