// The preview of one entry: its decoded page and its text in the boxes.
#include "commands.h"
#include "convert/convert.h"
#include "decode/decode.h"

namespace qoril::sources {

void PreviewSource(int index, const SourceListView& list, PreviewBoxes& boxes, Progress& progress,
                   TextEncoding encoding) {
    if (index < 0 || index >= static_cast<int>(list.Sources().size())) return;
    const Source source = list.Sources()[static_cast<std::size_t>(index)];
    const unsigned number = boxes.StartPreview();
    FetchSettings settings;
    settings.wait = &progress.FetchWait();
    // A preview is asked for again at a click; it does not wait to retry.
    settings.retries = 0;
    std::string contentType;
    SourceFault fault;
    text::ByteBlock bytes = SourceBytes(source, settings, &fault, &contentType);
    if (progress.Closing() || !boxes.PreviewCurrent(number)) return;
    if (fault) {
        // What came of a failed source (an error page, a cut body) would
        // pass for the page: the boxes stay empty and say why.
        boxes.SetHtmlBoxText({});
        boxes.SetTextBoxText({});
        boxes.ShowPreviewFailure("无法预览：" + DescribeSourceFault(fault));
        return;
    }
    // The boxes show what the chosen encoding keeps: a GBK text with its
    // "?", as its file will hold it.
    const decode::TextForm form = FormOf(encoding);
    const text::AnsiText page =
        decode::DecodeHtmlBytes(bytes, decode::DecodeOptions{form, contentType});
    const text::AnsiText text = convert::ConvertHtmlToText(page);
    auto utf8 = [form](const std::string& text) {
        return form == decode::TextForm::kGbk ? decode::AnsiToUtf8(text) : text;
    };
    // A large page fills the boxes a piece at a time, letting events
    // through: a newer preview, an import or closing may come meanwhile.
    boxes.SetHtmlBoxText(utf8(page));
    if (progress.Closing() || !boxes.PreviewCurrent(number)) return;
    boxes.SetTextBoxText(utf8(text));
}

}  // namespace qoril::sources
