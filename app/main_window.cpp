#include "main_window.h"

#include <sys/stat.h>

#include <filesystem>

#include <unistd.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>

#include "commands/commands.h"
#include "decode/decode.h"
#include "file_order.h"
#include "sources/links.h"
#include "text/ansi_text.h"

namespace qoril::app {

namespace {

// How an encoding is kept in the settings.
QString EncodingSettingName(sources::TextEncoding encoding) {
    switch (encoding) {
        case sources::TextEncoding::kUtf8:
            return QStringLiteral("utf-8");
        case sources::TextEncoding::kGb18030:
            return QStringLiteral("gb18030");
        case sources::TextEncoding::kGbk:
            break;
    }
    return QStringLiteral("gbk");
}

sources::TextEncoding EncodingFromSettingName(const QString& name) {
    if (name == QStringLiteral("utf-8")) return sources::TextEncoding::kUtf8;
    if (name == QStringLiteral("gb18030")) return sources::TextEncoding::kGb18030;
    return sources::TextEncoding::kGbk;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Why a file named to OpenLocalFiles cannot be opened; empty when it can.
std::string UnopenableReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "文件不存在";
        return std::string("无法读取（") + std::strerror(errno) + "）";
    }
    if (!S_ISREG(info.st_mode)) return "不是文件";
    if (::access(path.c_str(), R_OK) != 0) return "没有读取权限";
    return {};
}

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
        matched_.insert(index);
        list_.SetItemTicked(index, ticked);
    }
    void ReplaceSources(sources::SourceList sources, const std::vector<std::string>& texts,
                        const std::vector<bool>& ticks) override {
        list_.ReplaceSources(std::move(sources), texts, ticks);
    }
    bool AnyMatched() const { return !matched_.empty(); }

  private:
    sources::SourceListEditor& list_;
    std::set<int> matched_;
};

}  // namespace

MainWindow::MainWindow(ProgramState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      host_(std::make_unique<WindowHost>(*this, state)) {
    setWindowTitle(QStringLiteral("QorilHTML转TXT工具"));
    setWindowIcon(QIcon(QStringLiteral(":/qoril/app-icon.png")));
    BuildMenus();
    auto* client = new QWidget(this);
    setCentralWidget(client);
    BuildControls(client);
    PlaceOnScreen();
    LayOutPreviewBoxes();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    QAction* web = file->addAction(QStringLiteral("网页链接..."));
    QAction* local = file->addAction(QStringLiteral("本地文件..."));
    QAction* run = file->addAction(QStringLiteral("开始转换..."));
    web->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    local->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(web, &QAction::triggered, this, [this] { OnImportWebLinks(); });
    connect(local, &QAction::triggered, this, [this] { OnImportLocalFiles(); });
    connect(run, &QAction::triggered, this, [this] { OnConvert(); });
    importAndRunActions_ = {web, local, run};
    // Esc stops while something runs; otherwise the action is disabled and
    // Esc reaches keyPressEvent, which closes the window.
    stopAction_ = file->addAction(QStringLiteral("停止"));
    stopAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, [this] { host_->RequestStop(); });
    BuildEncodingMenu(file->addMenu(QStringLiteral("输出编码")));
    BuildStyleMenu(file->addMenu(QStringLiteral("文本样式")));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("退出"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [this] { close(); });

    QMenu* select = bar->addMenu(QStringLiteral("选择(&S)"));
    connect(select->addAction(QStringLiteral("全选...")), &QAction::triggered, this,
            [this] { sources::TickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("全不选...")), &QAction::triggered, this,
            [this] { sources::UntickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("反选...")), &QAction::triggered, this,
            [this] { sources::InvertSourceTicks(*host_); });
    QAction* byAddress = select->addAction(QStringLiteral("按地址勾选..."));
    byAddress->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(byAddress, &QAction::triggered, this, [this] { TickByAddress(); });

    QMenu* help = bar->addMenu(QStringLiteral("?"));
    connect(help->addAction(QStringLiteral("关于...")), &QAction::triggered, this,
            [this] { ShowAbout(); });
}

void MainWindow::BuildEncodingMenu(QMenu* menu) {
    // The choice made last time, GBK when none was made or it is unknown.
    const QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
    encoding_ =
        EncodingFromSettingName(settings.value(QStringLiteral("outputEncoding")).toString());
    auto* group = new QActionGroup(menu);
    const struct {
        QString text;
        sources::TextEncoding encoding;
    } choices[] = {{QStringLiteral("GBK（默认）"), sources::TextEncoding::kGbk},
                   {QStringLiteral("UTF-8"), sources::TextEncoding::kUtf8},
                   {QStringLiteral("GB18030"), sources::TextEncoding::kGb18030}};
    for (const auto& choice : choices) {
        QAction* action = menu->addAction(choice.text);
        action->setCheckable(true);
        action->setData(static_cast<int>(choice.encoding));
        action->setChecked(choice.encoding == encoding_);
        group->addAction(action);
        encodingActions_.append(action);
        connect(action, &QAction::triggered, this,
                [this, encoding = choice.encoding] { SetOutputEncoding(encoding); });
    }
}

void MainWindow::BuildStyleMenu(QMenu* menu) {
    // The choice made last time, the rules when none was made or it is
    // unknown.
    const QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
    style_ = settings.value(QStringLiteral("textStyle")).toString() == QStringLiteral("readable")
                 ? sources::TextStyle::kReadable
                 : sources::TextStyle::kRules;
    auto* group = new QActionGroup(menu);
    const struct {
        QString text;
        sources::TextStyle style;
    } choices[] = {{QStringLiteral("按规则（默认）"), sources::TextStyle::kRules},
                   {QStringLiteral("易读排版"), sources::TextStyle::kReadable}};
    for (const auto& choice : choices) {
        QAction* action = menu->addAction(choice.text);
        action->setCheckable(true);
        action->setData(static_cast<int>(choice.style));
        action->setChecked(choice.style == style_);
        group->addAction(action);
        styleActions_.append(action);
        connect(action, &QAction::triggered, this,
                [this, style = choice.style] { SetTextStyle(style); });
    }
}

void MainWindow::SetTextStyle(sources::TextStyle style) {
    const bool changed = style != style_;
    style_ = style;
    for (QAction* action : styleActions_) {
        if (action->data().toInt() == static_cast<int>(style)) action->setChecked(true);
    }
    QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
    settings.setValue(QStringLiteral("textStyle"), style == sources::TextStyle::kReadable
                                                       ? QStringLiteral("readable")
                                                       : QStringLiteral("rules"));
    if (changed) RedoPreview();
}

void MainWindow::RedoPreview() {
    // Only a preview still shown: an import or a failed preview emptied
    // the boxes.
    if (previewedRow_ < 0 || previewedRow_ >= 选择列表框1_->count() ||
        编辑框1_->document()->isEmpty()) {
        return;
    }
    sources::PreviewSource(previewedRow_, *host_, encoding_, style_);
}

void MainWindow::SetBoxText(QPlainTextEdit* box, std::string_view utf8) {
    box->setPlainText(FromUtf8(utf8));
}

std::string MainWindow::BoxText(const QPlainTextEdit* box) {
    return ToUtf8(box->toPlainText());
}

void MainWindow::OnImportWebLinks() {
    sources::ImportWebLinks(*host_, encoding_);
}

void MainWindow::OnImportLocalFiles() {
    // The window stays idle while the dialog asks: the import starts once
    // files are picked.
    if (host_->Busy()) return;
    std::vector<std::string> paths = AskOpenFiles(
        {"请选择要转换的HTML文件",
         "HTML文件",
         {"*.html", "*.htm", "*.shtml", "*.shtm", "*.xhtml", "*.xht", "*.php", "*.asp", "*.aspx"}});
    if (host_->Closing()) return;
    SortLikeFileManager(paths);
    sources::ImportLocalPaths(*host_, std::move(paths));
}

void MainWindow::OpenLocalFiles(const std::vector<std::string>& paths) {
    // A file named twice is taken, and reported, once.
    std::vector<std::string> files;
    std::string unopened;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(path).second) continue;
        const std::string reason = UnopenableReason(path);
        if (reason.empty()) {
            files.push_back(path);
        } else {
            unopened.append("\r\n").append(path).append("：").append(reason);
        }
    }
    SortLikeFileManager(files);
    sources::ImportLocalPaths(*host_, std::move(files));
    if (!unopened.empty() && !host_->Closing()) {
        ShowMessage("以下文件无法打开：" + unopened, "无法打开", sources::MessageIcon::kError);
    }
}

sources::RunReport MainWindow::OnConvert(const sources::WorkerOptions& workers) {
    const QScopedValueRollback<bool> converting(converting_, true);
    return sources::ConvertTickedEntries(
        *host_, {.encoding = encoding_, .style = style_, .workers = workers});
}

void MainWindow::OnPreview() {
    previewedRow_ = 选择列表框1_->currentRow();
    sources::PreviewSource(previewedRow_, *host_, encoding_, style_);
}

void MainWindow::SetOutputEncoding(sources::TextEncoding encoding) {
    const bool changed = encoding != encoding_;
    encoding_ = encoding;
    for (QAction* action : encodingActions_) {
        if (action->data().toInt() == static_cast<int>(encoding)) action->setChecked(true);
    }
    QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
    settings.setValue(QStringLiteral("outputEncoding"), EncodingSettingName(encoding));
    if (changed) RedoPreview();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (host_->Busy() && !host_->Closing() && !AskQuitWhileBusy()) {
        event->ignore();
        return;
    }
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
    stopAction_->setEnabled(!enabled);
    runButton_->setText(enabled ? QStringLiteral("开始转换") : QStringLiteral("停止"));
    runButton_->setToolTip(
        enabled ? QStringLiteral("开始转换 (") +
                      importAndRunActions_[2]->shortcut().toString(QKeySequence::NativeText) +
                      QLatin1Char(')')
                : QStringLiteral("停止 (Esc)"));
}

void MainWindow::ShowPreviewFailure(const std::string& reason) {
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
    if (previewFailure_->isHidden() == reason.empty()) return;
    previewFailure_->setHidden(reason.empty());
    centralWidget()->layout()->setGeometry(centralWidget()->rect());
}

void MainWindow::TickByAddress() {
    const std::optional<std::string> needle =
        AskText("请输入地址或路径中包含的文字：", "按地址勾选", "");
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
    if (chosen.isEmpty() && current != nullptr) chosen = {选择列表框1_->currentItem()};
    if (chosen.isEmpty()) return;
    const QListWidgetItem* model = current != nullptr ? current : chosen.constFirst();
    const Qt::CheckState state = model->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QListWidgetItem* item : chosen)
        item->setCheckState(state);
}

void MainWindow::OpenHomePage() {
    OpenAddress(QUrl(QString::fromLatin1(kHomePage)));
}

void MainWindow::OnBannerClick() {
    OpenAddress(QUrl(QString::fromLatin1(kHomePage) + QString::fromLatin1(kBannerSuffix)));
}

void MainWindow::OpenAddress(const QUrl& address) {
    // Nothing is reported when no browser takes it.
    QDesktopServices::openUrl(address);
}

namespace {

// The native paths of the local files a drag carries.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 高级选择夹1_ && event->type() == QEvent::Resize) {
        LayOutPreviewBoxes();
    } else if (选择列表框1_ != nullptr && watched == 选择列表框1_ &&
               event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            ToggleSelectedTicks();
            return true;
        }
    } else if (选择列表框1_ != nullptr && watched == 选择列表框1_->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (!host_->Busy() && !DroppedPaths(drag->mimeData()).empty()) {
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                drop->acceptProposedAction();
                OpenLocalFiles(DroppedPaths(drop->mimeData()));
                return true;
            }
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Reaches the window only when the focused control left the key unused.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Entries would be lost: the user confirms first.
        const int count = 选择列表框1_->count();
        if (host_->Busy()) {
            host_->RequestStop();
        } else if (count == 0 || AskQuitWithEntries(count)) {
            close();
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

std::vector<std::string> CommandLinePaths(int argc, const char* const* argv) {
    std::vector<std::string> paths;
    bool afterDashes = false;
    for (int i = 1; i < argc; ++i) {
        // A first "--" ends the options: what follows are file names.
        if (!afterDashes && std::strcmp(argv[i], "--") == 0) {
            afterDashes = true;
            continue;
        }
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        paths.push_back(error ? std::string(argv[i]) : path.lexically_normal().string());
    }
    return paths;
}

}  // namespace qoril::app
