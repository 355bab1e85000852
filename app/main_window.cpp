// The window's commands, keys and the line under the preview tabs; see
// main_window.h for where the rest of the window is defined.
#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "commands/commands.h"
#include "sources/links.h"
#include "utf8_qstring.h"

namespace qoril::app {

namespace {

// Hands the ticks of sources::TickSourcesByAddress on to the list and
// notes which entries matched. Every entry reads as unticked here, so that
// an entry that was ticked already and matches is counted too.
class MatchNoter : public sources::SourceListEditor {
  public:
    explicit MatchNoter(sources::SourceListEditor& list) : list_(list) {}
    const sources::SourceList& Sources() const override { return list_.Sources(); }
    int ItemCount() const override { return list_.ItemCount(); }
    std::string ItemText(int index) const override { return list_.ItemText(index); }
    bool ItemTicked(int) const override { return false; }
    bool MergeTicked() const override { return list_.MergeTicked(); }
    void SetItemTicked(int index, bool ticked) override {
        // Any call counts as a match whatever `ticked` is; the set holds each row once.
        matched_.insert(index);
        list_.SetItemTicked(index, ticked);
    }
    void ReplaceSources(sources::SourceList sources, const std::vector<std::string>& texts,
                        const std::vector<bool>& ticks) override {
        list_.ReplaceSources(std::move(sources), texts, ticks);
    }
    bool AnyMatched() const { return !matched_.empty(); }

  private:
    // The wrapped host; a MatchNoter lives only for one TickByAddress call.
    sources::SourceListEditor& list_;
    std::set<int> matched_;
};

}  // namespace

MainWindow::MainWindow(ProgramState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("QorilHTML转TXT工具"));
    setWindowIcon(QIcon(QStringLiteral(":/qoril/app-icon.png")));
    BuildMenus();
    auto* client = new QWidget(this);
    setCentralWidget(client);
    BuildControls(client);
    // BuildControls sets the widget pointers the host is given, all null before it, so the host
    // can only be made after the controls are built.
    host_ = std::make_unique<WindowHost>(
        *this, HostWidgets{选择列表框1_, 选择框1_, 进度条1_, status_, 编辑框1_, 编辑框2_}, state);
    // Placed and laid out last, once the host and every widget exist.
    PlaceOnScreen();
    LayOutPreviewBoxes();
}

MainWindow::~MainWindow() = default;

void MainWindow::RedoPreview() {
    // Only a preview still shown: an import or a failed preview emptied
    // the boxes.
    if (previewedLocation_.empty() || 编辑框1_->document()->isEmpty()) return;
    const sources::SourceList& listed = host_->Sources();
    // The entry is looked up by location because it may have moved or been removed since it was
    // previewed; an entry that is gone leaves the boxes as they are.
    const auto found = std::find_if(listed.begin(), listed.end(), [this](const auto& source) {
        return source.location == previewedLocation_;
    });
    if (found == listed.end()) return;
    sources::PreviewSource(static_cast<int>(found - listed.begin()), *host_, encoding_, style_,
                           inputEncoding_);
}

// The box holds Unicode text; it crosses to and from the caller as UTF-8.
void MainWindow::SetBoxText(QPlainTextEdit* box, std::string_view utf8) {
    box->setPlainText(FromUtf8(utf8));
}

std::string MainWindow::BoxText(const QPlainTextEdit* box) {
    return ToUtf8(box->toPlainText());
}

void MainWindow::OnImportWebLinks(const sources::WorkerOptions& workers) {
    sources::ImportWebLinks(*host_, encoding_, mainBlockLinks_, workers);
}

void MainWindow::TickMainBlockLinks() {
    // Repainting is held off while many rows change their ticks, so the list redraws once at the
    // end.
    选择列表框1_->setUpdatesEnabled(false);
    sources::TickMainBlockLinks(*host_, mainBlockLinks_);
    选择列表框1_->setUpdatesEnabled(true);
}

sources::RunReport MainWindow::OnConvert(const sources::WorkerOptions& workers) {
    // True only for the run's length, and back to its earlier value however OnConvert returns.
    const QScopedValueRollback<bool> converting(converting_, true);
    // The run takes the window's current output encoding, text style and source encoding.
    return sources::ConvertTickedEntries(*host_, {.encoding = encoding_,
                                                  .style = style_,
                                                  .inputEncoding = inputEncoding_,
                                                  .workers = workers});
}

void MainWindow::OnPreview() {
    const int row = 选择列表框1_->currentRow();
    const sources::SourceList& listed = host_->Sources();
    // No current row (-1) or a row past the list clears the location, so RedoPreview then does
    // nothing; PreviewSource still gets the row as it is.
    previewedLocation_ = row >= 0 && row < static_cast<int>(listed.size())
                             ? listed[static_cast<std::size_t>(row)].location
                             : std::string();
    sources::PreviewSource(row, *host_, encoding_, style_, inputEncoding_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every way of closing comes here, and asks the same: work or entries
    // would be lost.
    if (!host_->Closing()) {
        const int count = 选择列表框1_->count();
        // Busy: ask whether to quit the work. Idle: ask only when entries would be lost; with an
        // empty list keep is false and the window closes at once.
        const bool keep =
            host_->Busy() ? !AskQuitWhileBusy() : count > 0 && !AskQuitWithEntries(count);
        if (keep) {
            event->ignore();
            return;
        }
    }
    // The place is saved before the host closes and the base class finishes the close.
    SaveWindowPlace();
    host_->Close();
    QMainWindow::closeEvent(event);
}

void MainWindow::SetCommandsEnabled(bool enabled) {
    for (QAction* action : importAndRunActions_)
        action->setEnabled(enabled);
    for (QWidget* button : importAndRunButtons_)
        button->setEnabled(enabled);
    // Greyed, the list keeps showing its entries but takes no click or key.
    选择列表框1_->setEnabled(enabled);
    // Stop is offered exactly when the imports and the run are not.
    stopAction_->setEnabled(!enabled);
    runButton_->setText(enabled ? QStringLiteral("开始转换") : QStringLiteral("停止"));
    // The tooltip names the shortcut of the third action in importAndRunActions_, so that list
    // must hold at least three.
    runButton_->setToolTip(
        enabled ? QStringLiteral("开始转换 (") +
                      importAndRunActions_[2]->shortcut().toString(QKeySequence::NativeText) +
                      QLatin1Char(')')
                : QStringLiteral("停止 (Esc)"));
}

void MainWindow::ShowPreviewFailure(const std::string& reason) {
    // Red for a failure; ShowPreviewNote resets the style sheet to the default colour.
    previewFailure_->setStyleSheet(QStringLiteral("color: #c00000;"));
    ShowPreviewLine(reason);
}

void MainWindow::ShowPreviewNote(const std::string& note) {
    previewFailure_->setStyleSheet({});
    ShowPreviewLine(note);
}

void MainWindow::ShowPreviewLine(const std::string& reason) {
    previewFailure_->setText(FromUtf8(reason));
    previewFailure_->setToolTip(FromUtf8(reason));
    // The text is updated either way; the layout is redone only when the line's visibility
    // changes, so a hidden line given an empty reason returns here.
    if (previewFailure_->isHidden() == reason.empty()) return;
    previewFailure_->setHidden(reason.empty());
    // Lays the client area out again at once, so the preview boxes give up or take back the line's
    // height.
    centralWidget()->layout()->setGeometry(centralWidget()->rect());
}

void MainWindow::TickByAddress() {
    const std::optional<std::string> needle =
        AskText("请输入地址或路径中包含的文字：", "按地址勾选", "");
    // Nothing happens on cancel, on empty text, or when the window began closing while the
    // question was open.
    if (!needle || needle->empty() || host_->Closing()) return;
    // Addresses are kept in UTF-8, paths in the file system's bytes
    // (UTF-8), as the typed text is.
    MatchNoter list(*host_);
    选择列表框1_->setUpdatesEnabled(false);
    sources::TickSourcesByAddress(list, *needle);
    选择列表框1_->setUpdatesEnabled(true);
    if (!list.AnyMatched()) ShowMessage("没有匹配的项", "提示", sources::MessageIcon::kNone);
}

void MainWindow::ToggleSelectedTicks() {
    const QListWidgetItem* current = 选择列表框1_->currentItem();
    QList<QListWidgetItem*> chosen = 选择列表框1_->selectedItems();
    // With nothing selected, the current entry alone is toggled.
    if (chosen.isEmpty() && current != nullptr) chosen = {选择列表框1_->currentItem()};
    if (chosen.isEmpty()) return;
    // The current entry sets the new state even when it is not selected; without one, the first
    // selected entry does.
    const QListWidgetItem* model = current != nullptr ? current : chosen.constFirst();
    // Anything but Checked, partial included, becomes Checked; a checked current entry therefore
    // unticks every chosen one.
    const Qt::CheckState state = model->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QListWidgetItem* item : chosen)
        item->setCheckState(state);
}

void MainWindow::OpenHomePage() {
    OpenAddress(QUrl(QString::fromLatin1(kHomePage)));
}

void MainWindow::OnBannerClick() {
    // The same page as OpenHomePage, with kBannerSuffix appended to the address.
    OpenAddress(QUrl(QString::fromLatin1(kHomePage) + QString::fromLatin1(kBannerSuffix)));
}

bool MainWindow::OpenAddress(const QUrl& address) {
    // Returns whether a program took the address.
    return QDesktopServices::openUrl(address);
}

bool MainWindow::TakesDrops(const QObject* watched) const {
    // The widgets are made one after the other, and filtered from then on.
    for (const QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(选择列表框1_),
                                            static_cast<QAbstractScrollArea*>(编辑框1_),
                                            static_cast<QAbstractScrollArea*>(编辑框2_)}) {
        // A widget not built yet is null and matches nothing.
        if (area != nullptr && watched == area->viewport()) return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The preview boxes follow the tab widget's size; the event still goes on to the base filter.
    if (watched == 高级选择夹1_ && event->type() == QEvent::Resize) {
        LayOutPreviewBoxes();
    } else if (选择列表框1_ != nullptr && watched == 选择列表框1_ &&
               event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Space is taken here; with a modifier it reaches the list's own handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelectedTicks();
            return true;
        }
        // Other keys go to the list's own commands; a key they do not use reaches the list.
        if (HandleListKey(key)) return true;
    } else if (TakesDrops(watched) && FilterDrop(watched, event)) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Reaches the window only when the focused control left the key unused.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc stops what works; otherwise it closes, as "退出" does (entries
        // that would be lost are confirmed in closeEvent).
        if (host_->Busy()) {
            // Stops the work; the window stays open.
            host_->RequestStop();
        } else {
            close();
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace qoril::app
