/*
 * Serves the commands as their host, working the window's widgets directly and passing dialogs on
 * to HostedWindow. ReplaceSources, AppendSources and ReorderSources change state_.sourceList
 * together with the list widget's items, row for row. The busy flag, stop request, status text and
 * progress values all feed ShowProgress. The counters previewNumber_ and fillNumber_ let a newer
 * preview or fill supersede an older one still running. closing_, set by Close, ends waits and
 * fills in progress.
 */
#include "window_host.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <algorithm>

#include "utf8_qstring.h"

namespace qoril::app {

WindowHost::WindowHost(HostedWindow& window, const HostWidgets& widgets, ProgramState& state)
    : window_(window), widgets_(widgets), state_(state) {}

// closing_ is set before the wait is cancelled, so a command woken by the cancel already sees
// Closing() true.
void WindowHost::Close() {
    closing_ = true;
    fetchWait_.Cancel();
}

int WindowHost::ItemCount() const {
    return widgets_.sourceList->count();
}

std::string WindowHost::ItemText(int index) const {
    const QListWidgetItem* item = widgets_.sourceList->item(index);
    // An index out of range has no item and gives an empty string; toStdString yields UTF-8.
    return item != nullptr ? item->text().toStdString() : std::string();
}

bool WindowHost::ItemTicked(int index) const {
    const QListWidgetItem* item = widgets_.sourceList->item(index);
    return item != nullptr && item->checkState() == Qt::Checked;
}

bool WindowHost::MergeTicked() const {
    return widgets_.mergeBox->isChecked();
}

void WindowHost::SetItemTicked(int index, bool ticked) {
    if (QListWidgetItem* item = widgets_.sourceList->item(index)) {
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

QListWidgetItem* WindowHost::MakeItem(const std::string& text, const sources::Source& source,
                                      bool ticked) {
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    // The tooltip tells the whole address or path: an address is kept in
    // UTF-8, a path as its bytes (shown as UTF-8).
    item->setToolTip(QString::fromStdString(source.location));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                   Qt::ItemIsDragEnabled);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The texts decide how many rows are made. A missing tick counts as unticked, and a text beyond
// the sources gets an item built from a default Source.
void WindowHost::ReplaceSources(sources::SourceList sources, const std::vector<std::string>& texts,
                                const std::vector<bool>& ticks) {
    QListWidget* list = widgets_.sourceList;
    // The list is not repainted while it fills.
    list->setUpdatesEnabled(false);
    list->clear();
    window_.ShowPreviewFailure({});
    state_.sourceList = std::move(sources);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const bool ticked = i < ticks.size() && ticks[i];
        list->addItem(i < state_.sourceList.size()
                          ? MakeItem(texts[i], state_.sourceList[i], ticked)
                          : MakeItem(texts[i], {}, ticked));
    }
    list->setUpdatesEnabled(true);
}

void WindowHost::AppendSources(sources::SourceList sources, const std::vector<std::string>& texts,
                               const std::vector<bool>& ticks) {
    QListWidget* list = widgets_.sourceList;
    list->setUpdatesEnabled(false);
    // The loop stops at the shorter of sources and texts; sources beyond the texts are not added.
    for (std::size_t i = 0; i < sources.size() && i < texts.size(); ++i) {
        list->addItem(MakeItem(texts[i], sources[i], i < ticks.size() && ticks[i]));
        state_.sourceList.push_back(std::move(sources[i]));
    }
    list->setUpdatesEnabled(true);
}

// order[i] is the old row that goes to new row i. Example: count 5 and order {0,3,1,2,4} give head
// 1 and tail 1. Rows 3, 2 and 1 are taken out, then put back as 3, 1, 2 at rows 1 to 3.
void WindowHost::ReorderSources(const std::vector<int>& order) {
    QListWidget* list = widgets_.sourceList;
    const int count = std::min(list->count(), static_cast<int>(state_.sourceList.size()));
    const int size = static_cast<int>(order.size());
    auto at = [&order](int i) { return order[static_cast<std::size_t>(i)]; };
    // The rows that keep their place at either end are left alone.
    int head = 0;
    while (head < size && head < count && at(head) == head)
        ++head;
    int tail = 0;
    while (tail < size - head && tail < count - head && at(size - 1 - tail) == count - 1 - tail)
        ++tail;
    QListWidgetItem* current = list->currentItem();
    std::vector<QListWidgetItem*> items(static_cast<std::size_t>(count), nullptr);
    std::vector<bool> selected(static_cast<std::size_t>(count), false);
    list->setUpdatesEnabled(false);
    // Taking rows from the bottom up keeps the indices of the rows still above unchanged.
    for (int row = count - tail - 1; row >= head; --row) {
        const auto i = static_cast<std::size_t>(row);
        selected[i] = list->item(row)->isSelected();
        items[i] = list->takeItem(row);
    }
    sources::SourceList reordered;
    reordered.reserve(order.size());
    for (int i = 0; i < head; ++i)
        reordered.push_back(std::move(state_.sourceList[static_cast<std::size_t>(i)]));
    for (int i = head; i < size - tail; ++i) {
        const auto from = static_cast<std::size_t>(at(i));
        // An index out of range, or one already placed (a duplicate), is skipped.
        if (from >= items.size() || items[from] == nullptr) continue;
        // The head rows stayed in the list, so the next free row is the count of entries placed so
        // far.
        list->insertItem(static_cast<int>(reordered.size()), items[from]);
        items[from]->setSelected(selected[from]);
        items[from] = nullptr;
        reordered.push_back(std::move(state_.sourceList[from]));
    }
    for (int i = count - tail; i < count; ++i)
        reordered.push_back(std::move(state_.sourceList[static_cast<std::size_t>(i)]));
    // What the order leaves out goes.
    const bool currentGone =
        current != nullptr && std::find(items.begin(), items.end(), current) != items.end();
    for (QListWidgetItem* item : items)
        delete item;
    state_.sourceList = std::move(reordered);
    if (current != nullptr && !currentGone) {
        // NoUpdate keeps the selections restored above as they are.
        list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    }
    list->setUpdatesEnabled(true);
}

std::string WindowHost::AskFolder(const std::string& title) {
    return window_.AskFolder(title);
}

bool WindowHost::AskConfirm(const std::string& question, const std::string& title) {
    return window_.AskConfirm(question, title);
}

std::optional<std::string> WindowHost::AskText(const std::string& prompt, const std::string& title,
                                               const std::string& initialText) {
    return window_.AskText(prompt, title, initialText);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& title,
                             sources::MessageIcon icon) {
    window_.ShowMessage(text, title, icon);
}

void WindowHost::ShowRunReport(const std::string& text, const std::string& title,
                               const std::string& folder) {
    window_.ShowRunReport(text, title, folder);
}

bool WindowHost::AskRetryFailed(const std::string& text, const std::string& title,
                                const std::string& folder) {
    return window_.AskRetryFailed(text, title, folder);
}

void WindowHost::SetProgress(int maximum, int position) {
    maximum_ = maximum;
    position_ = position;
    ShowProgress();
}

void WindowHost::SetStatus(const std::string& text) {
    status_ = text;
    ShowProgress();
}

void WindowHost::ShowProgress() {
    QProgressBar* bar = widgets_.progress;
    const bool moving = busy_ && maximum_ == 0 && !status_.empty();
    // A 0..0 range makes QProgressBar show its busy motion. Otherwise the maximum is at least 1,
    // so SetProgress(0, 0) while idle gives 0 of 1.
    bar->setRange(0, moving ? 0 : std::max(maximum_, 1));
    bar->setValue(moving ? 0 : position_);
    // The bar draws no text while it moves: the status is a label on it.
    QLabel* status = widgets_.status;
    status->setText(QString::fromStdString(status_));
    status->setToolTip(status->text());
    status->setVisible(!status_.empty());
}

void WindowHost::RequestStop() {
    // While idle a stop request is not recorded, so it cannot carry over to the next command.
    if (busy_) stopRequested_ = true;
}

void WindowHost::ProcessPendingEvents() {
    QCoreApplication::processEvents();
}

void WindowHost::SetBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        stopRequested_ = false;
    } else {
        status_.clear();
    }
    window_.SetCommandsEnabled(!busy);
    ShowProgress();
}

unsigned WindowHost::StartPreview() {
    window_.ShowPreviewFailure({});
    // Each preview gets a new number; an older preview's number then fails PreviewCurrent.
    return ++previewNumber_;
}

void WindowHost::ShowPreviewFailure(const std::string& reason) {
    FillBox(widgets_.htmlBox, {});
    FillBox(widgets_.textBox, {});
    window_.ShowPreviewFailure(reason);
}

void WindowHost::ShowPreviewLoading(bool loading) {
    window_.ShowPreviewNote(loading ? "正在加载预览…" : std::string());
}

void WindowHost::SetHtmlBoxText(std::string_view utf8) {
    FillBox(widgets_.htmlBox, utf8);
}

void WindowHost::SetTextBoxText(std::string_view utf8) {
    FillBox(widgets_.textBox, utf8);
}

void WindowHost::FillBox(QPlainTextEdit* box, std::string_view utf8) {
    // Up to this size the box is filled at once: it takes a few
    // milliseconds.
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    // The counter is index 0 for the HTML box and index 1 for any other box.
    unsigned& current = fillNumber_[box == widgets_.htmlBox ? 0 : 1];
    const unsigned number = ++current;
    // A line is laid out as a whole each time text is added to it: a text
    // with very long lines (a minified page) goes in at once, or each piece
    // would lay its line out again.
    std::size_t longestLine = 0;
    // kPiece is 256 KiB. The scan stops as soon as a line longer than 64 KiB turns up.
    for (std::size_t start = 0; start < utf8.size() && longestLine <= kPiece / 4;) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        longestLine = std::max(longestLine, end - start);
        start = end + 1;
    }
    // Example: 200 KiB goes in at once, as does 1 MiB holding a 100 KiB line. 1 MiB of 100-byte
    // lines goes in four pieces.
    if (utf8.size() <= kPiece || longestLine > kPiece / 4) {
        box->setPlainText(FromUtf8(utf8));
        return;
    }
    QTextDocument* document = box->document();
    // Like setPlainText, the fill is not a step the user can undo.
    document->setUndoRedoEnabled(false);
    box->clear();
    QTextCursor end(document);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A piece ends where a character ends (not before a UTF-8
        // continuation byte), and never between the CR and the LF of one
        // line break, which would count as two.
        std::size_t stop = std::min(utf8.size(), pos + kPiece);
        // Bytes of the form 10xxxxxx continue a character, so the piece is stretched past them.
        while (stop < utf8.size() && (static_cast<unsigned char>(utf8[stop]) & 0xC0) == 0x80)
            ++stop;
        if (stop < utf8.size() && utf8[stop - 1] == '\r' && utf8[stop] == '\n') ++stop;
        const std::string_view piece = utf8.substr(pos, stop - pos);
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
        // After the first piece the cursor goes to the start, so the box shows the top of the text
        // while the rest arrives.
        if (pos == 0) box->moveCursor(QTextCursor::Start);
        pos = stop;
        if (pos < utf8.size()) {
            // During processEvents another FillBox of the same box raises current, and this fill
            // then returns, leaving the box to the newer text.
            QCoreApplication::processEvents();
            if (closing_ || current != number) return;
        }
    }
    document->setUndoRedoEnabled(true);
}

}  // namespace qoril::app
