// A slow, obviously-correct form of the conversion chain: the thirteen
// patterns compiled with Boost.Regex and applied one after the other, slice
// by slice. Tests and the fuzzer compare the native converter with it.
#pragma once

#include <string>
#include <string_view>

namespace qoril::testing {

// Runs the chain over one slice as a whole.
std::string ReferenceChain(std::string_view slice);

// Runs the chain slice by slice, as ConvertHtmlToText does.
std::string ReferenceConvert(std::string_view html);

}  // namespace qoril::testing
