// The one chain that serves every entry, in the preview, the run, the link
// import and the command line alike: a source's bytes as they come (a
// local file read in blocks, a web page's body as it arrives, see
// local_reading.h and retry.h), then the page decoder, then the converter,
// then the encoder of the output encoding, each handing its pieces to the
// next. Nothing is held whole on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fetch_settings.h"
#include "source.h"
#include "text_encoding.h"
#include "text_output.h"

namespace qoril::sources {

// How a page becomes text: by the thirteen rules (the default), laid out
// for reading (convert/readable/readable.h), or its main block alone laid
// out so (convert/main/main_text.h). The last two read the page decoded to
// UTF-8 whatever the output encoding. The rules end a text at its first
// zero byte, as an ANSI text ends (and say so, TextOutput::EndedAtZero);
// the other styles read the whole page, as a browser does.
enum class TextStyle { kRules, kReadable, kMain };

struct ChainOptions {
    TextEncoding encoding = TextEncoding::kGbk;
    // False: the decoded page itself goes out, not its text, whole, a zero
    // character as a 0x00 byte.
    bool convert = true;
    TextStyle style = TextStyle::kRules;
    // Set: also given the decoded page as it is made, in FormOf(encoding)
    // (the preview's HTML box), whole, each zero character shown as the
    // form's replacement ("?" in code page 936, U+FFFD in UTF-8), as a
    // text box cannot hold one. Its refusals do not stop the chain.
    TextOutput* page = nullptr;
    // The body of a web page that failed (an error page, a cut body) goes
    // to the outputs too; the source fails all the same.
    bool keepFailedPages = false;
    // The encoding the user said the pages are in (decode::DecodeOptions::
    // chosen): it wins over what a page declares, but not over a
    // byte-order mark. Nothing: each page decides.
    std::optional<decode::Encoding> inputEncoding = {};
};

// The text of one source, made as its bytes come and written to `out`. The
// memory it takes does not grow with the source. Returns the source's
// fault; kNone also when `out` refused bytes, which its owner knows. After
// a fault, `out` holds a part of the text or none: the owner drops it. A
// web page is fetched with its retries (FetchWithRetries); each attempt
// restarts the outputs.
SourceFault StreamSourceText(const Source& source, const FetchSettings& settings, TextOutput& out,
                             const ChainOptions& options);

inline SourceFault StreamSourceText(const Source& source, const FetchSettings& settings,
                                    TextOutput& out, TextEncoding encoding, bool convert = true) {
    return StreamSourceText(source, settings, out, ChainOptions{encoding, convert});
}

}  // namespace qoril::sources
