// Program-wide settings of the window program, shared by its entry point and
// the start-up benchmark so that both start the same way.
#pragma once

#include <cstdio>
#include <optional>

namespace qoril::app {

// Names the application, sets a font that renders the Chinese captions and
// loads Qt's own Chinese translations. Call once, after the QApplication
// exists.
void ConfigureApplication();

// The program's version, as the project declares it.
const char* ProgramVersion();

// The licence the program is under (the project's metainfo names it).
inline constexpr char kLicence[] = "专有软件（LicenseRef-proprietary）";

// The options that answer without a window: --help (-h) prints the usage,
// --version the version, to `out`; the exit status then, nothing for any
// other command line. Arguments after "--" are file names.
std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::FILE* out);

// Qt's own translations into Chinese, loaded once: whether the toolkit's
// dialogs speak Chinese.
bool ToolkitTranslationsInstalled();

}  // namespace qoril::app
