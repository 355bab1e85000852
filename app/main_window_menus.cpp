// The menu bar: its items wired to the window's commands, and the choices
// it keeps in the settings: the output encoding, the source encoding and
// the text style.
#include <algorithm>
#include <iterator>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "main_window.h"
#include "settings.h"

namespace qoril::app {

// Builds the three menus and connects each action to a window command through a lambda that
// captures this, with the window as the context object, so the connections end with the window.
// The three submenu builders it calls are where encoding_, style_ and inputEncoding_ are first
// loaded from the settings.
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
    // Kept in the order import web links, import local files, convert.
    importAndRunActions_ = {web, local, run};
    // Esc stops while something runs; otherwise the action is disabled and
    // Esc reaches keyPressEvent, which closes the window.
    stopAction_ = file->addAction(QStringLiteral("停止"));
    stopAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, [this] { host_->RequestStop(); });
    // Each submenu reads its stored choice before adding actions, so the checked item shows what
    // was saved.
    BuildEncodingMenu(file->addMenu(QStringLiteral("输出编码")));
    BuildStyleMenu(file->addMenu(QStringLiteral("文本样式")));
    BuildInputEncodingMenu(file->addMenu(QStringLiteral("源编码")));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("退出"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [this] { close(); });

    QMenu* select = bar->addMenu(QStringLiteral("选择(&S)"));
    // The tick commands go straight to the sources helpers with the host. They have no shortcut
    // and are not kept in a member.
    connect(select->addAction(QStringLiteral("全选...")), &QAction::triggered, this,
            [this] { sources::TickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("全不选...")), &QAction::triggered, this,
            [this] { sources::UntickAllSources(*host_); });
    connect(select->addAction(QStringLiteral("反选...")), &QAction::triggered, this,
            [this] { sources::InvertSourceTicks(*host_); });
    QAction* byAddress = select->addAction(QStringLiteral("按地址勾选..."));
    byAddress->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(byAddress, &QAction::triggered, this, [this] { TickByAddress(); });
    connect(select->addAction(QStringLiteral("只勾选正文中的链接")), &QAction::triggered, this,
            [this] { TickMainBlockLinks(); });
    select->addSeparator();
    // ClearList also drops mainBlockLinks_ and previewedLocation_, but only when the helper
    // reports that the list was cleared.
    connect(select->addAction(QStringLiteral("清空列表")), &QAction::triggered, this,
            [this] { ClearList(); });

    QMenu* help = bar->addMenu(QStringLiteral("?"));
    connect(help->addAction(QStringLiteral("关于...")), &QAction::triggered, this,
            [this] { ShowAbout(); });
}

// Three checkable actions in one QActionGroup, each carrying its enum value as int data so that
// SetOutputEncoding can find the one to check. OutputEncoding only returns one of these three
// encodings, so exactly one action starts checked.
void MainWindow::BuildEncodingMenu(QMenu* menu) {
    // The choice made last time, GBK when none was made or it is unknown.
    encoding_ = Settings().OutputEncoding();
    // Parented to the menu, so Qt deletes it with the menu. The group is exclusive by default, so
    // checking one action unchecks the others.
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
        // Each lambda holds its own encoding by value. triggered fires even on the action that is
        // already checked; SetOutputEncoding then sees no change and skips the preview.
        connect(action, &QAction::triggered, this,
                [this, encoding = choice.encoding] { SetOutputEncoding(encoding); });
    }
}

// Puts "automatic" first, then the seven common encodings, then every other index from 0 to
// kEncodingCount - 1 in a submenu. All of these actions share one exclusive group, even across the
// submenu. Every value in that range except replacement gets an action, so any choice
// InputEncoding can return has an item to check.
void MainWindow::BuildInputEncodingMenu(QMenu* menu) {
    // The choice made last time; each page decides when none was made.
    inputEncoding_ = Settings().InputEncoding();
    auto* group = new QActionGroup(menu);
    // Data: -1 for "each page decides", else the encoding.
    const auto add = [&](QMenu* to, const QString& text, std::optional<decode::Encoding> choice) {
        QAction* action = to->addAction(text);
        action->setCheckable(true);
        // Data is -1 for automatic; SetInputEncoding looks for the same key.
        action->setData(choice ? static_cast<int>(*choice) : -1);
        // This compares two optionals: nullopt equals nullopt, so the automatic item is checked
        // when nothing is stored.
        action->setChecked(choice == inputEncoding_);
        group->addAction(action);
        inputEncodingActions_.append(action);
        connect(action, &QAction::triggered, this, [this, choice] { SetInputEncoding(choice); });
    };
    add(menu, QStringLiteral("自动（默认）"), std::nullopt);
    // The encodings of Chinese, Japanese, Korean and Western pages first;
    // every other of the Encoding Standard under "其他…".
    const decode::Encoding common[] = {decode::Encoding::kUtf8,       decode::Encoding::kGbk,
                                       decode::Encoding::kGb18030,    decode::Encoding::kBig5,
                                       decode::Encoding::kShiftJis,   decode::Encoding::kEucKr,
                                       decode::Encoding::kWindows1252};
    const auto name = [](decode::Encoding encoding) {
        const std::string_view text = decode::EncodingName(encoding);
        // The string_view need not end in a null, so its size is passed to fromUtf8 explicitly.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    for (const decode::Encoding encoding : common) {
        // The Encoding Standard writes "gb18030"; the menu as the output
        // encoding's menu does.
        add(menu,
            encoding == decode::Encoding::kGb18030 ? QStringLiteral("GB18030") : name(encoding),
            encoding);
    }
    QMenu* others = menu->addMenu(QStringLiteral("其他…"));
    // Skips replacement and the seven common ones. When all eight of those lie in the range, the
    // submenu gets kEncodingCount - 8 items.
    for (int i = 0; i < decode::kEncodingCount; ++i) {
        const auto encoding = static_cast<decode::Encoding>(i);
        // "replacement" stands for encodings too unsafe to read.
        if (encoding == decode::Encoding::kReplacement ||
            std::find(std::begin(common), std::end(common), encoding) != std::end(common)) {
            continue;
        }
        add(others, name(encoding), encoding);
    }
}

void MainWindow::SetInputEncoding(std::optional<decode::Encoding> encoding) {
    // Compared before the assignment below; otherwise changed would always be false and the
    // preview would never be redone.
    const bool changed = encoding != inputEncoding_;
    inputEncoding_ = encoding;
    const int data = encoding ? static_cast<int>(*encoding) : -1;
    for (QAction* action : inputEncodingActions_) {
        // Checking the match in the exclusive group unchecks the old one. If no action carries
        // that data, the old check stays.
        if (action->data().toInt() == data) action->setChecked(true);
    }
    // Written even when nothing changed; only the preview waits on a real change.
    Settings().SetInputEncoding(encoding);
    if (changed) RedoPreview();
}

// Same pattern as the output encoding menu. TextStyle only returns one of the three styles listed,
// so exactly one action starts checked.
void MainWindow::BuildStyleMenu(QMenu* menu) {
    // The choice made last time, the rules when none was made or it is
    // unknown.
    style_ = Settings().TextStyle();
    auto* group = new QActionGroup(menu);
    const struct {
        QString text;
        sources::TextStyle style;
    } choices[] = {{QStringLiteral("按规则（默认）"), sources::TextStyle::kRules},
                   {QStringLiteral("易读排版"), sources::TextStyle::kReadable},
                   {QStringLiteral("正文（去掉导航和广告）"), sources::TextStyle::kMain}};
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

void MainWindow::SetOutputEncoding(sources::TextEncoding encoding) {
    // Read before encoding_ is overwritten, so that the preview is redone only when the encoding
    // really changes.
    const bool changed = encoding != encoding_;
    encoding_ = encoding;
    for (QAction* action : encodingActions_) {
        if (action->data().toInt() == static_cast<int>(encoding)) action->setChecked(true);
    }
    // The setting is written and the action re-checked even when the encoding is unchanged.
    Settings().SetOutputEncoding(encoding);
    if (changed) RedoPreview();
}

void MainWindow::SetTextStyle(sources::TextStyle style) {
    // Read before style_ is overwritten; only a real change redoes the preview.
    const bool changed = style != style_;
    style_ = style;
    for (QAction* action : styleActions_) {
        if (action->data().toInt() == static_cast<int>(style)) action->setChecked(true);
    }
    Settings().SetTextStyle(style);
    if (changed) RedoPreview();
}

}  // namespace qoril::app
