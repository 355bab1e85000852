// "选择 / 只勾选正文中的链接" through the real window on the offscreen
// platform, over a novel site on 127.0.0.1: after a link import it ticks
// the chapters of the contents and nothing else, without fetching again;
// a list that the import did not make has its pages fetched again.
#include <QAction>
#include <QListWidget>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_window.h"
#include "support/book_site.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::SourceKind;

namespace {

const qoril::testing::TestHome kHome;

// The window with its input box and messages answered by the test.
class ScriptedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;

    std::optional<std::string> textToType;
    std::vector<std::string> messages;

    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return textToType;
    }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        messages.push_back(text);
    }
};

// The ticked entries' locations, in list order.
std::vector<std::string> TickedLocations(const QListWidget* list, const ProgramState& state) {
    std::vector<std::string> ticked;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) {
            ticked.push_back(state.sourceList[static_cast<std::size_t>(i)].location);
        }
    }
    return ticked;
}

}  // namespace

class MainBlockTicksTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
    }
    void init() {
        state_ = ProgramState{};
        window_ = std::make_unique<ScriptedWindow>(state_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // After an import of the contents, with the ticks changed by hand: the
    // chapters ticked, the page and every menu, sidebar and footer link
    // unticked, and nothing fetched again.
    void ticksTheChaptersOfTheImportedContents() {
        qoril::testing::BookSite site;
        window_->textToType = site.Url("/book/1/");
        window_->OnImportWebLinks();
        QListWidget* list = window_->SourceListBox();
        QVERIFY(list->count() > static_cast<int>(qoril::testing::kBookChapters.size()) + 1);
        for (int i = 0; i < list->count(); i += 2)
            list->item(i)->setCheckState(Qt::Checked);
        const std::size_t fetched = site.Targets().size();
        MenuAction(QStringLiteral("只勾选正文中的链接"))->trigger();
        QCOMPARE(TickedLocations(list, state_), Chapters(site));
        QCOMPARE(site.Targets().size(), fetched);
        QVERIFY(window_->messages.empty());
    }

    // A list the import did not make (its entries set straight into the
    // list): its page is fetched again, with the window busy meanwhile, and
    // the chapters among its entries ticked. A list without web pages says
    // so and keeps its ticks.
    void fetchesAgainForAListTheImportDidNotMake() {
        qoril::testing::BookSite site;
        qoril::sources::SourceList sources = {{SourceKind::kWebPage, site.Url("/book/1/")},
                                              {SourceKind::kWebLink, site.Url("/about.html")}};
        for (const std::string& chapter : Chapters(site))
            sources.push_back({SourceKind::kWebLink, chapter});
        const std::vector<std::string> texts(sources.size(), "x");
        window_->Host().ReplaceSources(sources, texts, std::vector<bool>(sources.size(), true));
        MenuAction(QStringLiteral("只勾选正文中的链接"))->trigger();
        QCOMPARE(TickedLocations(window_->SourceListBox(), state_), Chapters(site));
        QCOMPARE(site.Targets(), std::vector<std::string>{"/book/1/"});
        QVERIFY(window_->SourceListBox()->isEnabled());

        const qoril::sources::SourceList local = {{SourceKind::kLocalFile, "/nowhere/a.html"}};
        window_->Host().ReplaceSources(local, {"a.html"}, {true});
        MenuAction(QStringLiteral("只勾选正文中的链接"))->trigger();
        QCOMPARE(window_->messages.size(), std::size_t{1});
        QCOMPARE(window_->SourceListBox()->item(0)->checkState(), Qt::Checked);
    }

  private:
    QAction* MenuAction(const QString& text) {
        for (QAction* action : window_->menuBar()->findChildren<QAction*>()) {
            if (action->text() == text) return action;
        }
        qFatal("no menu item %s", qPrintable(text));
    }
    static std::vector<std::string> Chapters(const qoril::testing::BookSite& site) {
        std::vector<std::string> chapters;
        for (std::size_t i = 1; i <= qoril::testing::kBookChapters.size(); ++i)
            chapters.push_back(site.Url("/book/1/" + std::to_string(i) + ".html"));
        return chapters;
    }

    ProgramState state_;
    std::unique_ptr<ScriptedWindow> window_;
};

QTEST_MAIN(MainBlockTicksTest)
#include "main_block_ticks_test.moc"
