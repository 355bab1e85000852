#include "main_window.h"

#include <sys/stat.h>

#include <filesystem>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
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

#include "sources/commands.h"
#include "sources/links.h"
#include "text/ansi_text.h"

namespace qoril::app {

namespace {

// The banner: a picture that reports a left-button press.
class BannerLabel : public QLabel {
  public:
    BannerLabel(MainWindow* window, QWidget* parent) : QLabel(parent), window_(window) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_->OnBannerClick();
        QLabel::mousePressEvent(event);
    }

  private:
    MainWindow* window_;
};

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

QPlainTextEdit* MakePreviewBox(QWidget* parent, const QString& name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setReadOnly(false);
    // No length limit. (Setting a maximum block count, even 0, would also
    // switch the box's undo off.)
    // The selection shows only while the box has the focus.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    box->setPalette(palette);
    return box;
}

}  // namespace

MainWindow::MainWindow(ProgramState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      host_(std::make_unique<WindowHost>(*this, state)) {
    setWindowTitle(QStringLiteral("QorilHTML转TXT工具"));
    setWindowIcon(QIcon(QStringLiteral(":/qoril/app-icon.png")));
    BuildMenus();
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    BuildControls(client);
    // Fixed size: the client area plus the menu bar, no resizing.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    LayOutPreviewBoxes();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    QAction* web = file->addAction(QStringLiteral("网页链接..."));
    QAction* local = file->addAction(QStringLiteral("本地文件..."));
    QAction* run = file->addAction(QStringLiteral("开始转换..."));
    connect(web, &QAction::triggered, this, [this] { ImportWebLinks(); });
    connect(local, &QAction::triggered, this, [this] { ImportLocalFiles(); });
    connect(run, &QAction::triggered, this, [this] { RunConversion(); });
    importAndRunActions_ = {web, local, run};
    BuildEncodingMenu(file->addMenu(QStringLiteral("输出编码")));
    file->addSeparator();
    connect(file->addAction(QStringLiteral("退出")), &QAction::triggered, this,
            [this] { close(); });

    QMenu* select = bar->addMenu(QStringLiteral("选择"));
    connect(select->addAction(QStringLiteral("全选...")), &QAction::triggered, this,
            [this] { sources::TickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("全不选...")), &QAction::triggered, this,
            [this] { sources::UntickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("反选...")), &QAction::triggered, this,
            [this] { sources::InvertSourceTicks(*host_); });

    QMenu* help = bar->addMenu(QStringLiteral("?"));
    connect(help->addAction(QStringLiteral("关于...")), &QAction::triggered, this,
            [this] { OpenHomePage(); });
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

void MainWindow::BuildControls(QWidget* client) {
    画板1_ = new BannerLabel(this, client);
    画板1_->setObjectName(QStringLiteral("画板1"));
    画板1_->setGeometry(8, 0, 722, 67);
    画板1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    画板1_->setPixmap(QPixmap(QStringLiteral(":/qoril/banner.jpg")));

    选择列表框1_ = new QListWidget(client);
    选择列表框1_->setObjectName(QStringLiteral("选择列表框1"));
    选择列表框1_->setGeometry(8, 70, 208, 432);
    选择列表框1_->setSortingEnabled(false);
    connect(选择列表框1_, &QListWidget::itemDoubleClicked, this, [this] { PreviewSource(); });
    // Files dropped on the list are imported (see eventFilter).
    选择列表框1_->viewport()->setAcceptDrops(true);
    选择列表框1_->viewport()->installEventFilter(this);

    工具条1_ = new QToolBar(client);
    工具条1_->setObjectName(QStringLiteral("工具条1"));
    工具条1_->setGeometry(453, 67, 231, 20);
    工具条1_->setMovable(false);
    工具条1_->setFloatable(false);
    工具条1_->setIconSize(QSize(16, 16));
    工具条1_->setContentsMargins(0, 0, 0, 0);
    工具条1_->layout()->setContentsMargins(0, 0, 0, 0);
    工具条1_->layout()->setSpacing(0);
    const QIcon importIcon(QStringLiteral(":/qoril/import.png"));
    const QIcon convertIcon(QStringLiteral(":/qoril/convert.png"));
    const struct {
        QString caption;
        const QIcon* icon;
    } buttons[] = {{QStringLiteral("网页链接"), &importIcon},
                   {QStringLiteral("本地文件"), &importIcon},
                   {QStringLiteral("开始转换"), &convertIcon}};
    for (int index = 0; index < 3; ++index) {
        // Plain tool buttons without an action carry no tooltip.
        auto* button = new QToolButton(工具条1_);
        button->setText(buttons[index].caption);
        button->setIcon(*buttons[index].icon);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFixedSize(231 / 3, 20);
        // Each button runs the command of its menu item.
        QAction* action = importAndRunActions_[index];
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        工具条1_->addWidget(button);
        importAndRunButtons_.append(button);
    }

    选择框1_ = new QCheckBox(QStringLiteral("合并"), client);
    选择框1_->setObjectName(QStringLiteral("选择框1"));
    选择框1_->setGeometry(689, 68, 44, 20);
    选择框1_->setChecked(false);

    高级选择夹1_ = new QTabWidget(client);
    高级选择夹1_->setObjectName(QStringLiteral("高级选择夹1"));
    高级选择夹1_->setGeometry(224, 70, 506, 432);
    高级选择夹1_->tabBar()->setFixedHeight(kTabStripHeight);
    高级选择夹1_->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: 18px; padding: 0px 14px; margin-right: 2px;"
                       " border: 1px solid #a8a8a8; border-bottom: none;"
                       " border-top-left-radius: 3px; border-top-right-radius: 3px;"
                       " background: #e6e6e6; }"
                       "QTabBar::tab:selected { background: #ffffff; }"));
    高级选择夹1_->addTab(new QWidget, QStringLiteral("HTML"));
    高级选择夹1_->addTab(new QWidget, QStringLiteral("TXT"));
    // The boxes belong to the tab control itself, below its strip, so that
    // their place is counted from the control's client area; the current
    // tab decides which one shows.
    编辑框1_ = MakePreviewBox(高级选择夹1_, QStringLiteral("编辑框1"));
    编辑框2_ = MakePreviewBox(高级选择夹1_, QStringLiteral("编辑框2"));
    connect(高级选择夹1_, &QTabWidget::currentChanged, this,
            [this](int index) { ShowPreviewPage(index); });
    ShowPreviewPage(高级选择夹1_->currentIndex());

    // The toolbar and the "合并" box overlap the top of the tab control; they
    // lie above it, so that every pixel of them takes clicks.
    工具条1_->raise();
    选择框1_->raise();

    进度条1_ = new QProgressBar(client);
    进度条1_->setObjectName(QStringLiteral("进度条1"));
    进度条1_->setGeometry(8, 503, 722, 12);
    进度条1_->setRange(0, 100);
    进度条1_->setValue(0);
    进度条1_->setTextVisible(false);
}

void MainWindow::ShowPreviewPage(int index) {
    编辑框1_->setVisible(index == 0);
    编辑框2_->setVisible(index == 1);
}

void MainWindow::LayOutPreviewBoxes() {
    const QRect client = 高级选择夹1_->contentsRect();
    const QRect boxes(0, kTabStripHeight, client.width(), client.height() - kTabStripHeight);
    编辑框1_->setGeometry(boxes);
    编辑框2_->setGeometry(boxes);
    编辑框1_->raise();
    编辑框2_->raise();
}

void MainWindow::SetBoxText(QPlainTextEdit* box, std::string_view utf8) {
    box->setPlainText(FromUtf8(utf8));
}

std::string MainWindow::BoxText(const QPlainTextEdit* box) {
    return ToUtf8(box->toPlainText());
}

void MainWindow::ImportWebLinks() {
    sources::ImportWebLinks(*host_, *host_, *host_, *host_, encoding_);
}

void MainWindow::ImportLocalFiles() {
    if (host_->Busy()) return;
    host_->SetBusy(true);
    std::vector<std::string> paths = AskOpenFiles(
        {"请选择要转换的HTML文件", "HTML文件", {"*.html", "*.htm", "*.shtml", "*.shtm"}});
    if (host_->Closing()) return;
    host_->SetBusy(false);
    sources::ImportLocalPaths(*host_, *host_, *host_, std::move(paths));
}

void MainWindow::OpenLocalFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) files.push_back(path);
    }
    sources::ImportLocalPaths(*host_, *host_, *host_, std::move(files));
}

sources::RunReport MainWindow::RunConversion(const sources::RunOptions& options) {
    sources::RunOptions run = options;
    run.encoding = encoding_;
    return sources::RunConversion(*host_, *host_, *host_, run);
}

void MainWindow::PreviewSource() {
    sources::PreviewSource(选择列表框1_->currentRow(), *host_, *host_, *host_, encoding_);
}

void MainWindow::SetOutputEncoding(sources::TextEncoding encoding) {
    encoding_ = encoding;
    for (QAction* action : encodingActions_) {
        if (action->data().toInt() == static_cast<int>(encoding)) action->setChecked(true);
    }
    QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
    settings.setValue(QStringLiteral("outputEncoding"), EncodingSettingName(encoding));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    host_->Close();
    QMainWindow::closeEvent(event);
}

void MainWindow::SetCommandsEnabled(bool enabled) {
    for (QAction* action : importAndRunActions_)
        action->setEnabled(enabled);
    for (QWidget* button : importAndRunButtons_)
        button->setEnabled(enabled);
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
    if (选择列表框1_ != nullptr && watched == 选择列表框1_->viewport()) {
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
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

std::vector<std::string> CommandLinePaths(int argc, const char* const* argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        paths.push_back(error ? std::string(argv[i]) : path.lexically_normal().string());
    }
    return paths;
}

}  // namespace qoril::app
