// The preview of one entry: its decoded page and its text in the boxes,
// made by the one chain, each box holding at most kPreviewBytes.
#include <algorithm>
#include <chrono>
#include <thread>

#include "commands.h"
#include "decode/decode.h"
#include "run/entry_outputs.h"

namespace qoril::sources {

namespace {

// A wait before a retry lets the window's events through this often.
constexpr std::chrono::milliseconds kPauseStep{20};

}  // namespace

void PreviewSource(int index, Host& host, TextEncoding encoding, TextStyle style,
                   std::optional<decode::Encoding> inputEncoding) {
    if (index < 0 || index >= static_cast<int>(host.Sources().size())) return;
    const Source source = host.Sources()[static_cast<std::size_t>(index)];
    const unsigned number = host.StartPreview();
    FetchSettings settings;
    settings.wait = &host.FetchWait();
    settings.retries = kDefaultRetries;
    // A FIFO waited for keeps the window answering, and a stop or a newer
    // preview ends the wait.
    settings.pause = [&](std::chrono::milliseconds delay) {
        const auto until = std::chrono::steady_clock::now() + delay;
        for (;;) {
            host.ProcessPendingEvents();
            if (host.Closing() || host.StopRequested() || !host.PreviewCurrent(number)) {
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return true;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(until - now, kPauseStep));
        }
    };
    // The boxes show what the chosen encoding keeps: a GBK text with its
    // "?", as its file will hold it. GB18030 keeps every character, as
    // UTF-8 does.
    const TextEncoding shown =
        encoding == TextEncoding::kGbk ? TextEncoding::kGbk : TextEncoding::kUtf8;
    const decode::TextForm form = FormOf(shown);
    // The page is kept up to the limit and the rest passes by; the text
    // stops the source once it has filled its box.
    BoundedOutput page(kPreviewBytes, form, false);
    BoundedOutput text(kPreviewBytes, form, true);
    // A web page may take a while: the window says it is coming.
    if (source.IsWeb()) host.ShowPreviewLoading(true);
    const SourceFault fault = StreamSourceText(
        source, settings, text,
        ChainOptions{
            .encoding = shown, .style = style, .page = &page, .inputEncoding = inputEncoding});
    if (host.Closing() || !host.PreviewCurrent(number)) return;
    if (source.IsWeb()) host.ShowPreviewLoading(false);
    if (fault) {
        // What came of a failed source (an error page, a cut body) would
        // pass for the page: the boxes stay empty and say why.
        host.SetHtmlBoxText({});
        host.SetTextBoxText({});
        host.ShowPreviewFailure("无法预览：" + DescribeSourceFault(fault));
        return;
    }
    auto utf8 = [form](std::string text, bool cut) {
        if (form == decode::TextForm::kGbk) text = decode::AnsiToUtf8(text);
        if (cut) text += "\r\n……预览只显示前 16 MB";
        return text;
    };
    const bool pageCut = page.cut;
    const bool textCut = text.cut;
    // A large page fills the boxes a piece at a time, letting events
    // through: a newer preview, an import or closing may come meanwhile.
    host.SetHtmlBoxText(utf8(page.Take(), pageCut));
    if (host.Closing() || !host.PreviewCurrent(number)) return;
    host.SetTextBoxText(utf8(text.Take(), textCut));
}

}  // namespace qoril::sources
