// The window's controls and their places: the banner, the list, the
// toolbar, the "合并" box, the preview tabs with their boxes, the preview's
// failure line and the progress bar, laid out to fill any size.
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "main_window.h"
#include "settings.h"
#include "source_list_widget.h"

namespace qoril::app {

namespace {

// The banner: a picture that reports a left-button press. Wider than its
// picture, it draws the picture centred and fills each side with the
// colour of the picture's edge on that side, so that no grey gap shows;
// narrower, it shows the picture's left part.
class BannerLabel : public QLabel {
  public:
    BannerLabel(MainWindow* window, QWidget* parent) : QLabel(parent), window_(window) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_->OnBannerClick();
        QLabel::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        const QPixmap picture = pixmap();
        if (picture.isNull()) return;
        if (edges_.isNull() || edges_.width() != picture.width()) {
            edges_ = picture.toImage();
        }
        QPainter painter(this);
        const int left = std::max(0, (width() - picture.width()) / 2);
        const int height = picture.height();
        if (left > 0) {
            painter.fillRect(0, 0, left, height, edges_.pixelColor(0, height / 2));
            painter.fillRect(left + picture.width(), 0, width() - left - picture.width(), height,
                             edges_.pixelColor(picture.width() - 1, height / 2));
        }
        painter.drawPixmap(left, 0, picture);
    }

  private:
    MainWindow* window_;
    QImage edges_;  // the picture, to read its edges' colours
};

QPlainTextEdit* MakePreviewBox(QWidget* parent, const QString& name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The boxes show what a run writes: read-only, so that no edit seems to
    // count, but their text can be selected and copied, by mouse or keys.
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // No length limit. (Setting a maximum block count, even 0, would also
    // switch the box's undo off.)
    // The selection shows only while the box has the focus.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    box->setPalette(palette);
    // Tab leaves the box for the next control instead of typing a tab.
    box->setTabChangesFocus(true);
    return box;
}

// Places the controls of the client area. At the opening size they sit
// where the fixed window had them; extra room goes to the list (its height)
// and to the preview tabs (both ways), while the banner stays at the
// top-left and the toolbar and "合并" keep their distance from the right
// edge, above the tabs' strip. Where the toolbar would cover the tabs'
// captions (a narrow window), the tabs start below it.
class ControlsLayout : public QLayout {
  public:
    enum Role { kBanner, kSplitter, kToolbar, kMerge, kTabs, kFailure, kProgress, kRoleCount };

    explicit ControlsLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~ControlsLayout() override {
        for (QLayoutItem* item : items_)
            delete item;
    }

    void Put(Role role, QWidget* widget) {
        addChildWidget(widget);
        delete items_[role];
        items_[role] = new QWidgetItem(widget);
        invalidate();
    }

    // Widgets come only through Put, each with its place.
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override {
        return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                              [](QLayoutItem* item) { return item != nullptr; }));
    }
    QLayoutItem* itemAt(int index) const override {
        for (QLayoutItem* item : items_) {
            if (item != nullptr && index-- == 0) return item;
        }
        return nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        for (QLayoutItem*& item : items_) {
            if (item != nullptr && index-- == 0) {
                QLayoutItem* taken = item;
                item = nullptr;
                return taken;
            }
        }
        return nullptr;
    }
    QSize sizeHint() const override { return {kClientWidth, kClientHeight}; }
    QSize minimumSize() const override { return {kMinClientWidth, kMinClientHeight}; }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const int dx = rect.width() - kClientWidth;
        const int dy = rect.height() - kClientHeight;
        const QPoint origin = rect.topLeft();
        auto place = [&](Role role, int x, int y, int width, int height) {
            if (items_[role] == nullptr) return;
            items_[role]->widget()->setGeometry(
                QRect(origin + QPoint(x, y), QSize(std::max(width, 0), std::max(height, 0))));
        };
        place(kBanner, 8, 0, rect.width() - 16, 67);
        // The splitter holds the list and, on its right, an empty pane the
        // tabs and the failure line are laid over; moving its handle moves
        // them.
        place(kSplitter, 8, 70, 722 + dx, 432 + dy);
        int tabsLeft = 224;
        int tabsWidth = 506 + dx;
        if (items_[kSplitter] != nullptr) {
            auto* splitter = static_cast<QSplitter*>(items_[kSplitter]->widget());
            // A hidden splitter places its panes only when it shows; the
            // tabs want the place now. A shown one has placed them already,
            // in the resize that place() sent it. refresh() also asks this
            // layout for another pass, which would come back here: called on
            // a shown splitter it would keep the window laying itself out
            // for ever, a whole core busy while nothing changes.
            if (!splitter->isVisible()) splitter->refresh();
            const QRect pane = splitter->widget(1)->geometry();
            tabsLeft = 8 + pane.left();
            tabsWidth = pane.width();
        }
        // The toolbar and "合并" keep their distance from the right edge. A
        // window wider than at the opening gives "合并" all the width its
        // text needs and the banner's margin, so it is never cut at the
        // edge.
        int mergeWidth = 44;
        int mergeLeft = 689 + dx;
        if (dx > 0 && items_[kMerge] != nullptr) {
            mergeWidth = std::max(mergeWidth, items_[kMerge]->widget()->sizeHint().width());
            mergeLeft = rect.width() - 8 - mergeWidth;
        }
        const int toolbarLeft = mergeLeft - 236;
        place(kToolbar, toolbarLeft, 67, 231, 20);
        place(kMerge, mergeLeft, 68, mergeWidth, 20);
        int tabsTop = 70;
        int tabsHeight = 432 + dy;
        if (items_[kTabs] != nullptr) {
            const auto* tabs = static_cast<QTabWidget*>(items_[kTabs]->widget());
            if (tabsLeft + tabs->tabBar()->sizeHint().width() + 4 > toolbarLeft) {
                tabsTop = 89;
                tabsHeight -= 19;
            }
        }
        if (items_[kFailure] != nullptr && !items_[kFailure]->widget()->isHidden()) {
            const int line = items_[kFailure]->widget()->sizeHint().height();
            tabsHeight -= line + 2;
            place(kFailure, tabsLeft, tabsTop + tabsHeight + 2, tabsWidth, line);
        }
        place(kTabs, tabsLeft, tabsTop, tabsWidth, tabsHeight);
        // The bar is as tall as its status text in the window's font needs,
        // up to the client area's bottom margin: nothing above it moves.
        int progressHeight = 12;
        if (items_[kProgress] != nullptr) {
            const QWidget* bar = items_[kProgress]->widget();
            progressHeight = std::clamp(bar->fontMetrics().height() + 2, 12, 20);
        }
        place(kProgress, 8, 503 + dy, 722 + dx, progressHeight);
    }

  private:
    std::array<QLayoutItem*, kRoleCount> items_{};
};

}  // namespace

void MainWindow::BuildControls(QWidget* client) {
    画板1_ = new BannerLabel(this, client);
    画板1_->setObjectName(QStringLiteral("画板1"));
    画板1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    画板1_->setPixmap(QPixmap(QStringLiteral(":/qoril/banner.jpg")));

    // The list's width and the tabs' share the room between them; a larger
    // window gives its extra width to the tabs.
    splitter_ = new QSplitter(Qt::Horizontal, client);
    splitter_->setObjectName(QStringLiteral("分隔条"));
    splitter_->setHandleWidth(8);
    splitter_->setChildrenCollapsible(false);
    auto* list = new SourceListWidget(splitter_);
    选择列表框1_ = list;
    选择列表框1_->setObjectName(QStringLiteral("选择列表框1"));
    选择列表框1_->setSortingEnabled(false);
    // Shift and Ctrl clicks select several entries; Space ticks them all
    // (see eventFilter).
    选择列表框1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    选择列表框1_->installEventFilter(this);
    connect(选择列表框1_, &QListWidget::itemDoubleClicked, this, [this] { OnPreview(); });
    // Files dropped on the list are imported (see eventFilter).
    选择列表框1_->viewport()->setAcceptDrops(true);
    选择列表框1_->viewport()->installEventFilter(this);
    // Entries dragged within the list move there; this filter, installed
    // last, sees such a drag before the one above.
    list->TakeRowDrops([this](const std::vector<int>& rows, int before) {
        sources::MoveSourceEntries(*host_, rows, before);
    });

    auto* previewPane = new QWidget(splitter_);
    previewPane->setMinimumWidth(160);
    splitter_->addWidget(选择列表框1_);
    splitter_->addWidget(previewPane);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({208, 506});
    splitter_->restoreState(Settings().SplitterState());
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this] { centralWidget()->layout()->setGeometry(centralWidget()->rect()); });

    工具条1_ = new QToolBar(client);
    工具条1_->setObjectName(QStringLiteral("工具条1"));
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
        auto* button = new QToolButton(工具条1_);
        button->setText(buttons[index].caption);
        button->setIcon(*buttons[index].icon);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFixedSize(231 / 3, 20);
        // Each button runs the command of its menu item; the run button
        // stops what runs while the window is busy.
        QAction* action = importAndRunActions_[index];
        button->setToolTip(buttons[index].caption + QStringLiteral(" (") +
                           action->shortcut().toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
        if (index == 2) {
            runButton_ = button;
            connect(button, &QToolButton::clicked, this, [this, action] {
                if (host_->Busy()) {
                    host_->RequestStop();
                } else {
                    action->trigger();
                }
            });
        } else {
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            importAndRunButtons_.append(button);
        }
        工具条1_->addWidget(button);
    }

    选择框1_ = new QCheckBox(QStringLiteral("合并"), client);
    选择框1_->setObjectName(QStringLiteral("选择框1"));
    选择框1_->setChecked(false);

    高级选择夹1_ = new QTabWidget(client);
    高级选择夹1_->setObjectName(QStringLiteral("高级选择夹1"));
    // The preview boxes follow the tab control's size (see eventFilter).
    高级选择夹1_->installEventFilter(this);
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
    // What is dropped on a box is imported, as on the list (see eventFilter).
    for (QPlainTextEdit* box : {编辑框1_, 编辑框2_}) {
        box->viewport()->setAcceptDrops(true);
        box->viewport()->installEventFilter(this);
    }
    connect(高级选择夹1_, &QTabWidget::currentChanged, this,
            [this](int index) { ShowPreviewPage(index); });
    ShowPreviewPage(高级选择夹1_->currentIndex());

    // The toolbar and the "合并" box overlap the top of the tab control; they
    // lie above it, so that every pixel of them takes clicks.
    工具条1_->raise();
    选择框1_->raise();

    进度条1_ = new QProgressBar(client);
    进度条1_->setObjectName(QStringLiteral("进度条1"));
    进度条1_->setRange(0, 100);
    进度条1_->setValue(0);
    进度条1_->setTextVisible(false);
    status_ = new QLabel(进度条1_);
    status_->setObjectName(QStringLiteral("状态"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setTextFormat(Qt::PlainText);
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window's own font: the status is read while a run goes on.
    status_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* statusLayout = new QHBoxLayout(进度条1_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(status_);
    status_->hide();

    previewFailure_ = new QLabel(client);
    previewFailure_->setObjectName(QStringLiteral("预览失败"));
    previewFailure_->setStyleSheet(QStringLiteral("color: #c00000;"));
    previewFailure_->setTextFormat(Qt::PlainText);
    previewFailure_->hide();

    auto* layout = new ControlsLayout(client);
    layout->Put(ControlsLayout::kBanner, 画板1_);
    layout->Put(ControlsLayout::kSplitter, splitter_);
    layout->Put(ControlsLayout::kToolbar, 工具条1_);
    layout->Put(ControlsLayout::kMerge, 选择框1_);
    layout->Put(ControlsLayout::kTabs, 高级选择夹1_);
    layout->Put(ControlsLayout::kFailure, previewFailure_);
    layout->Put(ControlsLayout::kProgress, 进度条1_);
    layout->setGeometry(QRect(0, 0, kClientWidth, kClientHeight));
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

}  // namespace qoril::app
