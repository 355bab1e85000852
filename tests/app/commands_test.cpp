// The tool's main job through the real window on the offscreen platform:
// local import, preview, the conversion run with its mends, the state of
// the commands while one runs, and closing during a wait. The dialogs are
// answered by the test (ScriptedWindow); RealDialogs shows the real ones.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "commands/commands.h"
#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "main_window.h"
#include "support/bytes.h"
#include "support/raw_server.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::Source;
using qoril::sources::SourceKind;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// "中文" and "第一页" in code page 936.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";
const std::string kDiYiYe = "\xB5\xDA\xD2\xBB\xD2\xB3";

// Reads in binary mode, so CR LF pairs and encoded bytes come back exactly as the run wrote them;
// a file that cannot be opened gives an empty string.
std::string ReadBytes(const QString& path) {
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

// Binary mode keeps the test's bytes unchanged; the temporary stream is flushed and closed at the
// end of the statement, before any later read of the file.
void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Where texts differ, the first differing offset and a few bytes around it.
QString Difference(const std::string& got, const std::string& wanted) {
    return QString::fromStdString(qoril::testing::ByteDifference(got, wanted));
}

// Each argument is evaluated once into a local, and on a mismatch the failure shows where the
// bytes part rather than both whole texts; the do-while makes the macro a single statement.
#define COMPARE_BYTES(got, wanted)                                        \
    do {                                                                  \
        const std::string got_ = (got), wanted_ = (wanted);               \
        QVERIFY2(got_ == wanted_, qPrintable(Difference(got_, wanted_))); \
    } while (false)

// One recorded message box, so a test can check its text, its title and the icon the window asked
// for.
struct Message {
    std::string text;
    std::string title;
    qoril::sources::MessageIcon icon;
};

// The window with its dialogs answered from scripts, and every dialog and
// message recorded. A hook runs inside the message box, as a user would act
// while it shows.
class ScriptedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;

    // Scripted answers for the next file picker, folder picker and input box; an empty list, an
    // empty folder or an empty optional acts as the user's cancel.
    std::vector<std::string> filesToPick;
    std::string folderToPick;
    std::optional<std::string> textToType;
    std::vector<Message> messages;
    // Message boxes and run reports add their titles here too, so a test can compare the whole
    // sequence of questions a command raised.
    std::vector<std::string> asked;  // titles, in order
    std::string offeredText;         // the initial text of the last input box

    // Records the picker's title and returns the scripted files; no dialog is shown.
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest& request) override {
        asked.push_back(request.title);
        return filesToPick;
    }
    std::string AskFolder(const std::string& title) override {
        asked.push_back(title);
        return folderToPick;
    }
    // The prompt is ignored; the offered initial text is kept so a test can check the default the
    // window proposes, such as the merged file's name.
    std::optional<std::string> AskText(const std::string&, const std::string& title,
                                       const std::string& initialText) override {
        asked.push_back(title);
        offeredText = initialText;
        return textToType;
    }
    void ShowMessage(const std::string& text, const std::string& title,
                     qoril::sources::MessageIcon icon) override {
        asked.push_back(title);
        messages.push_back({text, title, icon});
    }
    // The closing message of a run with failures: recorded as a message,
    // and the offer to retry answered from a script (no retry by default).
    std::deque<bool> retryAnswers;
    // The closing message of a run, recorded as a message with its folder.
    std::vector<std::string> reportFolders;
    // Routed through ShowMessage, so a report's title lands in asked and its text in messages like
    // any other box.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string& folder) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
        reportFolders.push_back(folder);
    }
    bool AskRetryFailed(const std::string& text, const std::string& title,
                        const std::string& folder) override {
        ShowRunReport(text, title, folder);
        // With no scripted answer the retry is declined, so a failing run ends after its one
        // closing message.
        if (retryAnswers.empty()) return false;
        const bool retry = retryAnswers.front();
        retryAnswers.pop_front();
        return retry;
    }
    // Closing while a command works, or with entries, is confirmed.
    int quitQuestions = 0;
    // Always agrees, so a close during a wait goes through; the count lets a test check that the
    // question came exactly once.
    bool AskQuitWhileBusy() override {
        ++quitQuestions;
        return true;
    }
    bool AskQuitWithEntries(int) override { return true; }

  protected:
    // Stubbed to succeed, so no browser or file manager is started by the tests.
    bool OpenAddress(const QUrl&) override { return true; }
};

// The rows' texts in list order, as the user sees them.
QStringList ItemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Only Qt::Checked counts as ticked; any other state gives false.
QList<bool> Ticks(const QListWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// A loopback server whose pages answer after a delay, counting how many
// requests it holds at once, in all and per Host header.
class SlowPages {
  public:
    explicit SlowPages(std::chrono::milliseconds delay)
        : server_([this, delay](const qoril::testing::RawRequest& request) {
              const std::string host = request.Header("Host");
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  // The counters are changed under the mutex because the handler may serve several
                  // requests at once; the maxima keep the peak seen over the server's life.
                  const int now = ++inFlight_;
                  const int forHost = ++perHost_[host];
                  maxInFlight_ = std::max(maxInFlight_, now);
                  maxPerHost_ = std::max(maxPerHost_, forHost);
              }
              // The sleep runs outside the lock, so concurrent requests overlap and the counters
              // show how many the window holds open together.
              std::this_thread::sleep_for(delay);
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  --inFlight_;
                  --perHost_[host];
              }
              // The body echoes the request target, so each written text shows which address it
              // came from.
              qoril::testing::RawReply reply;
              reply.bytes = qoril::testing::HttpReply(200, {"Content-Type: text/html"},
                                                      "<p>page " + request.Target() + "</p>");
              reply.close = true;
              return reply;
          }) {}

    // Builds an address on this server's port under any host name, which lets one loopback server
    // pose as two hosts.
    std::string Url(const std::string& host, const std::string& path) const {
        std::string url = "http://";
        url.append(host).append(":").append(std::to_string(server_.Port())).append(path);
        return url;
    }
    // Read after the run, under the same lock the handler takes.
    int MaxInFlight() {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxInFlight_;
    }
    int MaxPerHost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return maxPerHost_;
    }

  private:
    std::mutex mutex_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    int maxPerHost_ = 0;
    std::map<std::string, int> perHost_;
    // Declared last, so it is destroyed first, before the mutex and counters its handler uses.
    qoril::testing::RawServer server_;
};

}  // namespace

// Each test gets a fresh ProgramState and ScriptedWindow from init, with the output folder already
// scripted as the folder answer; cleanup destroys the window and empties both temporary folders,
// so no file passes from one test to the next.
class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Cleared once for the whole run, not in init, so a choice one test saves, such as the
        // text style, is still there for later tests.
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
    }
    void init() {
        QVERIFY(sourceDir_.isValid() && outputDir_.isValid());
        // Set before the window is built, so every window of the run uses the same temporary data
        // home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataDir_.path()));
        // The window works on state_ and the tests read it back, so it is reset before a new
        // window is made.
        state_ = ProgramState{};
        window_ = std::make_unique<ScriptedWindow>(state_);
        window_->show();
        // Waits until the window is shown, so later clicks and item rectangles refer to a laid-out
        // list.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Every run's folder question is answered with the output folder unless a test changes it.
        window_->folderToPick = Native(outputDir_.path());
    }
    void cleanup() {
        // The window goes first, so anything it still has open ends before the folders are emptied
        // and made again.
        window_.reset();
        QDir(outputDir_.path()).removeRecursively();
        QDir().mkpath(outputDir_.path());
        QDir(sourceDir_.path()).removeRecursively();
        QDir().mkpath(sourceDir_.path());
    }

    // Eight names that test the sort: letter case, numbers inside names, .htm beside .html, and a
    // non-ASCII name.
    void importListsFilesSortedAndTicked() {
        const QStringList names{QStringLiteral("b.htm"),    QStringLiteral("新闻.html"),
                                QStringLiteral("x.html"),   QStringLiteral("A.html"),
                                QStringLiteral("a.html"),   QStringLiteral("x.htm"),
                                QStringLiteral("p10.html"), QStringLiteral("p2.html")};
        for (const QString& name : names)
            window_->filesToPick.push_back(Source(name, "<p>x</p>"));
        // Old box contents show that an import empties both preview boxes.
        MainWindow::SetBoxText(window_->HtmlBox(), "old");
        MainWindow::SetBoxText(window_->TextBox(), "old");
        window_->OnImportLocalFiles();
        QCOMPARE(window_->asked, std::vector<std::string>{"请选择要转换的HTML文件"});
        // The wanted order shows the sort: A before a, p2 before p10 so numbers go by value, x.htm
        // before x.html, and the Chinese name last.
        const QStringList wanted{QStringLiteral("A.html"),   QStringLiteral("a.html"),
                                 QStringLiteral("b.htm"),    QStringLiteral("p2.html"),
                                 QStringLiteral("p10.html"), QStringLiteral("x.htm"),
                                 QStringLiteral("x.html"),   QStringLiteral("新闻.html")};
        QCOMPARE(ItemTexts(window_->SourceListBox()), wanted);
        QCOMPARE(Ticks(window_->SourceListBox()), QList<bool>(8, true));
        QCOMPARE(state_.sourceList.size(), std::size_t{8});
        for (int i = 0; i < 8; ++i) {
            const qoril::sources::Source& source = state_.sourceList[static_cast<std::size_t>(i)];
            QCOMPARE(source.kind, SourceKind::kLocalFile);
            // Each entry's location is the file's native path, in the same order as the list
            // shows.
            QCOMPARE(source.location, Native(sourceDir_.filePath(wanted[i])));
        }
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QVERIFY(window_->TextBox()->toPlainText().isEmpty());
        QCOMPARE(window_->Progress()->value(), 0);

        // Cancel leaves everything as it was.
        window_->filesToPick.clear();
        // A tick changed before the cancelled import must survive it, not only the entries
        // themselves.
        window_->SourceListBox()->item(1)->setCheckState(Qt::Unchecked);
        window_->OnImportLocalFiles();
        QCOMPARE(ItemTexts(window_->SourceListBox()), wanted);
        QCOMPARE(Ticks(window_->SourceListBox())[1], false);
        QCOMPARE(state_.sourceList.size(), std::size_t{8});
    }

    // While a slow import works, the old entries stay in the list, greyed:
    // no click lands on an entry the user cannot see. The new entries come
    // after them, in one go.
    void aWebImportKeepsTheOldListLockedUntilItsEntriesAreIn() {
        // The old entry is only listed, never fetched here, so its address needs no server.
        AddWebEntry("http://127.0.0.1:1/old", true);
        SlowPages pages(std::chrono::milliseconds(400));
        window_->textToType = pages.Url("127.0.0.1", "/toc");
        bool looked = false;
        // Fires at 150 ms, inside the 400 ms the page takes; it can only run because
        // OnImportWebLinks keeps the event loop turning while it waits.
        QTimer::singleShot(150, window_.get(), [&] {
            looked = true;
            QCOMPARE(ItemTexts(window_->SourceListBox()),
                     QStringList{QStringLiteral("http://127.0.0.1:1/old")});
            QVERIFY(!window_->SourceListBox()->isEnabled());
        });
        window_->OnImportWebLinks();
        // Proves the check ran during the wait, as the QCOMPARE and QVERIFY inside the lambda only
        // return from the lambda.
        QVERIFY(looked);
        QVERIFY(window_->SourceListBox()->isEnabled());
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QStringLiteral("http://127.0.0.1:1/old"),
                              QString::fromStdString(pages.Url("127.0.0.1", "/toc"))}));
    }

    // Esc during an import of three slow pages: stopped after the first
    // two, the list holds their entries and the message says so; stopped
    // before any page came, the old list stays.
    void escapeStopsAnImport_data() {
        QTest::addColumn<int>("stopAfterMs");
        QTest::addColumn<int>("listed");
        // At 750 ms the first two pages, fetched together in 500 ms, are in and the third is still
        // on its way; at 100 ms no page has come, which -1 marks.
        QTest::newRow("after the first pages") << 750 << 2;
        QTest::newRow("before any page") << 100 << -1;
    }
    void escapeStopsAnImport() {
        QFETCH(int, stopAfterMs);
        QFETCH(int, listed);
        AddWebEntry("http://127.0.0.1:1/old", true);
        SlowPages pages(std::chrono::milliseconds(500));
        // Two pages of one host at a time: the third comes after 1 s.
        window_->textToType = pages.Url("127.0.0.1", "/1") + ";" + pages.Url("127.0.0.1", "/2") +
                              ";" + pages.Url("127.0.0.1", "/3");
        // Esc goes to the list widget, as a key press of the user would while the import holds the
        // window.
        QTimer::singleShot(stopAfterMs, window_.get(),
                           [&] { QTest::keyClick(window_->SourceListBox(), Qt::Key_Escape); });
        QElapsedTimer took;
        took.start();
        window_->OnImportWebLinks();
        // Bounds the stop: the import must return within a second of the key, measured from its
        // start.
        QVERIFY(took.elapsed() < stopAfterMs + 1000);
        QVERIFY(window_->isVisible());
        QVERIFY(!window_->messages.empty());
        // rfind at position 0 checks that the message begins with the stopped text.
        QVERIFY2(window_->messages.back().text.rfind("已停止", 0) == 0,
                 window_->messages.back().text.c_str());
        const QStringList items = ItemTexts(window_->SourceListBox());
        QCOMPARE(items.front(), QStringLiteral("http://127.0.0.1:1/old"));
        // -1 is clamped to 0, so only the old entry is left; after the first pages the first new
        // entry is /1.
        QCOMPARE(items.size(), 1 + std::max(listed, 0));
        if (listed > 0) {
            QCOMPARE(items[1], QString::fromStdString(pages.Url("127.0.0.1", "/1")));
        }
    }

    // A merged run in which /b answers 503 once: the closing message offers
    // "重试失败项"; taking it fetches /b alone and rewrites the merged file
    // with every text in list order.
    void retryingFailedEntriesCompletesTheMergedFile() {
        // Per-page request counts, indexed by the target's last letter: /a to 0, /b to 1, /c to 2;
        // atomic because the server's handler runs apart from the test thread.
        std::atomic<int> asked[3] = {0, 0, 0};
        qoril::testing::RawServer server([&asked](const qoril::testing::RawRequest& request) {
            const std::string target = request.Target();
            const int page = target.back() - 'a';
            const int times = ++asked[page];
            qoril::testing::RawReply reply;
            // Only the first request for /b gets 503; every later one is served, so the offered
            // retry succeeds.
            reply.bytes = page == 1 && times == 1
                              ? qoril::testing::HttpReply(503, {}, "busy")
                              : qoril::testing::HttpReply(200, {}, "<p>" + target + "</p>");
            return reply;
        });
        for (const char* page : {"/a", "/b", "/c"})
            AddWebEntry(server.Url(page), true);
        window_->MergeBox()->setChecked(true);
        window_->textToType = "book";
        window_->retryAnswers = {true};
        // No retries inside the run, so /b fails once and only the retry from the closing message
        // fetches it again.
        qoril::sources::WorkerOptions once;
        once.retries = 0;
        const auto report = window_->OnConvert(once);
        QCOMPARE(report.sourcesFailed, 0);
        QCOMPARE(asked[0].load(), 1);
        // /b asked twice and the other pages once shows that the retry fetched the failed entry
        // alone.
        QCOMPARE(asked[1].load(), 2);
        QCOMPARE(asked[2].load(), 1);
        // /b sits between /a and /c, in list order, although its text came last; each entry is its
        // text followed by one CR LF.
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("book.txt"))),
                      "/a\r\n\r\n\r\n/b\r\n\r\n\r\n/c\r\n\r\n\r\n");
    }

    // Entries, but none ticked: the run says so and asks for no folder.
    void runWithNothingTickedAsksNothing() {
        window_->filesToPick = {Source(QStringLiteral("a.html"), "<p>a"),
                                Source(QStringLiteral("b.html"), "<p>b")};
        window_->OnImportLocalFiles();
        // The menu and its action are taken by position; the trailing note names the action this
        // depends on.
        window_->menuBar()->actions()[1]->menu()->actions()[1]->trigger();  // 全不选
        window_->asked.clear();
        // asked was cleared after the import, so only the hint box may appear: no folder question.
        const auto report = window_->OnConvert();
        QVERIFY(!report.ran);
        QCOMPARE(window_->asked, std::vector<std::string>{"提示"});
        QCOMPARE(window_->messages.back().text, std::string("请先勾选要转换的项。"));
        QVERIFY(QDir(outputDir_.path()).isEmpty());
        QCOMPARE(window_->Progress()->value(), 0);
    }

    void runWritesEachTickedEntryWithItsBytes() {
        // A title in the head, an entity and a line break in one page, to check what each gives in
        // the text.
        const std::string page1 = "<html><head><title>t</title></head><body><p>" + kZhongWen +
                                  "</p>a&amp;b<br>c</body></html>";
        const std::string page2 = "<p>second</p>";
        const std::string page3 = "\xEF\xBB\xBF<p>utf-8 \xE4\xB8\xAD</p>";  // UTF-8 with its mark
        // The names test output naming: a dotted name keeps its inner dot, a name with no
        // extension gets .txt, and a name that is only an extension gets the default name.
        window_->filesToPick = {Source(QStringLiteral("报告.2011.html"), page1),
                                Source(QStringLiteral("readme"), page2),
                                Source(QStringLiteral("skip.html"), page3),
                                Source(QStringLiteral(".html"), page3)};
        window_->OnImportLocalFiles();
        // Sorted: .html, readme, skip.html, 报告.2011.html.
        window_->SourceListBox()->item(2)->setCheckState(Qt::Unchecked);
        window_->OnConvert();
        // Three questions in order: the import's picker, the folder, then the completion box; no
        // file name is asked without merging.
        QCOMPARE(window_->asked, (std::vector<std::string>{"请选择要转换的HTML文件",
                                                           "请选择保存转换文件的文件夹", "完成"}));
        QCOMPARE(window_->messages.back().text, std::string("转换完成！"));
        QCOMPARE(window_->Progress()->value(), 0);
        const QDir out(outputDir_.path());
        QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("readme.txt"), QStringLiteral("报告.2011.txt"),
                              QStringLiteral("未命名.txt")}));
        // The head's title gives no text, the paragraph ends in a blank line, the entity is
        // decoded and the break leaves a blank line too, with nothing after c.
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("报告.2011.txt"))),
                      kZhongWen + "\r\n\r\na&b\r\n\r\nc");
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("readme.txt"))), "second\r\n\r\n");
        // ".html" names no file: the text is not hidden as ".txt".
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("未命名.txt"))),
                      "utf-8 " + kZhongWen.substr(0, 2) + "\r\n\r\n");
    }

    // No text of a run replaces another: a later entry of a name the run
    // took is numbered, and the message names it. A file of an earlier run
    // is replaced.
    void laterEntryOfTheSameNameIsNumbered() {
        window_->filesToPick = {Source(QStringLiteral("a.html"), "first"),
                                Source(QStringLiteral("a.htm"), "second"),
                                Source(QStringLiteral("a (2).html"), "third")};
        window_->OnImportLocalFiles();
        // The sort puts a (2).html first, so the run meets it before a.htm and a.html.
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QStringLiteral("a (2).html"), QStringLiteral("a.htm"),
                              QStringLiteral("a.html")}));
        const QDir out(outputDir_.path());
        // A file of an earlier run under a.txt, which this run may replace because it is not one
        // of its own texts.
        WriteBytes(out.filePath(QStringLiteral("a.txt")), "an earlier run's");
        const auto report = window_->OnConvert();
        QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a (3).txt"),
                              QStringLiteral("a.txt")}));
        // Traced: a (2).html takes a (2).txt, a.htm takes a.txt over the earlier file, and a.html
        // finds both taken and gets a (3).txt.
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("a (2).txt"))), "third");
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("a.txt"))), "second");
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("a (3).txt"))), "first");
        // Only a.html was renamed; a (2).html kept the name its own file gives.
        QCOMPARE(report.renamed.size(), std::size_t{1});
        const std::string& message = window_->messages.back().text;
        QVERIFY2(message.find("a.html → a (3).txt") != std::string::npos, message.c_str());
    }

    void mergedFileHoldsTickedTextsInOrder_data() {
        QTest::addColumn<std::optional<std::string>>("typed");
        QTest::addColumn<QString>("fileName");
        // An empty confirmed name falls back to the offered default, the first ticked entry's name
        // with the merged suffix.
        QTest::newRow("name confirmed empty")
            << std::optional<std::string>("") << QStringLiteral("1__合并.txt");
        QTest::newRow("typed name")
            << std::optional<std::string>("全部") << QStringLiteral("全部.txt");
        // Path parts are dropped and characters a file name cannot hold become spaces.
        QTest::newRow("typed name is cleaned")
            << std::optional<std::string>("../a:b*c") << QStringLiteral("a b c.txt");
        // A name with nothing left after cleaning falls back to the default as well.
        QTest::newRow("name that cleans to nothing")
            << std::optional<std::string>("//") << QStringLiteral("1__合并.txt");
        // An empty optional is the cancel; an empty expected name marks that row.
        QTest::newRow("cancelled") << std::optional<std::string>() << QString();
    }
    void mergedFileHoldsTickedTextsInOrder() {
        QFETCH(std::optional<std::string>, typed);
        QFETCH(QString, fileName);
        window_->filesToPick = {Source(QStringLiteral("1.html"), "<p>one</p>"),
                                Source(QStringLiteral("2.html"), "two"),
                                Source(QStringLiteral("3.html"), "three")};
        window_->OnImportLocalFiles();
        // The middle entry is unticked, so the merged file holds one and three only.
        window_->SourceListBox()->item(1)->setCheckState(Qt::Unchecked);
        window_->MergeBox()->setChecked(true);
        window_->textToType = typed;
        window_->OnConvert();
        // Checked before the cancel branch, so the offered default is tested in every row.
        QCOMPARE(window_->offeredText, std::string("1__合并"));
        // The name is asked right after the folder, before any entry.
        QCOMPARE(window_->asked[2], std::string("输入文件名称"));
        const QDir out(outputDir_.path());
        if (fileName.isEmpty()) {
            // A cancel ends the run: nothing written, no success message.
            QVERIFY(out.entryList(QDir::Files | QDir::Hidden).isEmpty());
            QVERIFY(window_->messages.empty());
            QCOMPARE(window_->Progress()->value(), 0);
            return;
        }
        QCOMPARE(window_->messages.back().text,
                 "转换完成：2 项写入 1 个合并文件。\r\n合并文件：" + fileName.toStdString());
        QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        // Each entry is its text followed by one CR LF: "<p>one</p>" gives one, its paragraph's
        // blank line and that CR LF, while the bare three gives three and CR LF.
        COMPARE_BYTES(ReadBytes(out.filePath(fileName)), "one\r\n\r\n\r\nthree\r\n");
    }

    void mergedFileIsWrittenForSingleEntry() {
        window_->filesToPick = {Source(QStringLiteral("only.html"), "alone")};
        window_->OnImportLocalFiles();
        window_->MergeBox()->setChecked(true);
        window_->textToType = "";
        window_->OnConvert();
        // A single ticked entry still gets a merged file, named after it with the merged suffix.
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("only__合并.txt"))),
                      "alone\r\n");
    }

    void mergedDefaultNameOfWebEntriesIsWritable() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.bytes = qoril::testing::HttpReply(200, {}, "<b>web</b>");
            return reply;
        });
        // The address's last segment, a.htm, less its extension is the stem of the offered name.
        AddWebEntry(server.Url("/a.htm"), true);
        window_->MergeBox()->setChecked(true);
        window_->textToType = "";
        window_->OnConvert();
        // Offered as the page's short name, not its whole address.
        const QString name = QStringLiteral("a__合并.txt");
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(name)), "web\r\n");
        QCOMPARE(window_->messages.back().text,
                 "转换完成：1 项写入 1 个合并文件。\r\n合并文件：" + name.toStdString());
    }

    // Pages and links are named by their titles without the site's name
    // (every character kept, whatever the output encoding), else a page by
    // its address's last segment and a link by its text.
    void webEntriesAreNamedByTitleOrLinkText() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest& request) {
            qoril::testing::RawReply reply;
            std::string body = "<p>" + request.Target() + "</p>";
            if (request.Target() == "/titled.htm") {
                // This title holds a character code page 936 lacks: the file name keeps it while
                // the GBK text writes "?".
                body = "<meta charset=utf-8><title>Smile \xF0\x9F\x98\x80 第二章</title>" + body;
            } else if (request.Target() == "/site.htm") {
                // A title ending in a dash and a site name: the name is cut for the file name,
                // while the text still holds the whole title.
                body = "<meta charset=utf-8><title>第1章 初入江湖 - 江湖小说网</title>" + body;
            }
            reply.bytes = qoril::testing::HttpReply(200, {}, body);
            return reply;
        });
        AddWebEntry(server.Url("/a/b.htm"), true);
        AddWebEntry(server.Url("/titled.htm"), true);
        // A link entry's item text is its converted link text.
        AddEntry(qoril::sources::Source{SourceKind::kWebLink, server.Url("/next")}, "下一页 >>",
                 true);
        // A link whose page has a title is named by the title, not by its link text.
        AddEntry(qoril::sources::Source{SourceKind::kWebLink, server.Url("/site.htm")}, "第一章",
                 true);
        window_->OnConvert();
        const QDir out(outputDir_.path());
        // No title: the file is named by the address's last segment without its extension.
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("b.txt"))), "/a/b.htm\r\n\r\n");
        COMPARE_BYTES(
            ReadBytes(out.filePath(QString::fromUtf8("Smile \xF0\x9F\x98\x80 第二章.txt"))),
            "Smile ? \xB5\xDA\xB6\xFE\xD5\xC2/titled.htm\r\n\r\n");
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("下一页.txt"))), "/next\r\n\r\n");
        COMPARE_BYTES(ReadBytes(out.filePath(QStringLiteral("第1章 初入江湖.txt"))),
                      "\xB5\xDA"
                      "1\xD5\xC2 \xB3\xF5\xC8\xEB\xBD\xAD\xBA\xFE - "
                      "\xBD\xAD\xBA\xFE\xD0\xA1\xCB\xB5\xCD\xF8/site.htm\r\n\r\n");
    }

    // A source that fails is reported and writes no file, so it never
    // replaces a good one; a name the file system refuses and an output that would be
    // one of the run's own sources are reported as files not written.
    void failuresAreReportedAndLoseNothing() {
        // Four ways to fail: two files removed after the import, an output name that is itself a
        // source, and a name with a line break.
        window_->filesToPick = {Source(QStringLiteral("gone.html"), "<p>old</p>"),
                                Source(QStringLiteral("new.html"), "<p>fresh</p>"),
                                Source(QStringLiteral("notes.txt"), "my notes"),
                                Source(QStringLiteral("line\nbreak.html"), "x")};
        window_->OnImportLocalFiles();
        // Removed after the import, so the list still holds them and reading them during the run
        // fails.
        QFile::remove(sourceDir_.filePath(QStringLiteral("gone.html")));
        QFile::remove(sourceDir_.filePath(QStringLiteral("new.html")));
        const QDir out(outputDir_.path());
        WriteBytes(out.filePath(QStringLiteral("gone.txt")), "good earlier text");
        // The run writes into the sources' own folder.
        window_->folderToPick = Native(sourceDir_.path());
        // A good earlier text beside the vanished source, which its failed read must leave as it
        // is.
        WriteBytes(sourceDir_.filePath(QStringLiteral("gone.txt")), "good earlier text");
        const auto report = window_->OnConvert();
        // Two reads failed and two outputs were refused, the one that would be notes.txt and the
        // one with a control character, making the four failures the message counts.
        QCOMPARE(report.sourcesFailed, 2);
        QCOMPARE(report.filesFailed, 2);
        const QDir in(sourceDir_.path());
        COMPARE_BYTES(ReadBytes(in.filePath(QStringLiteral("gone.txt"))), "good earlier text");
        // A failed source with no earlier text leaves no file either.
        QVERIFY(!QFileInfo::exists(in.filePath(QStringLiteral("new.txt"))));
        COMPARE_BYTES(ReadBytes(in.filePath(QStringLiteral("notes.txt"))), "my notes");
        QVERIFY(!QFileInfo::exists(in.filePath(QStringLiteral("line\nbreak.txt"))));
        const std::string& message = window_->messages.back().text;
        // The written count in the message is taken from the report rather than fixed in the test.
        QVERIFY2(message.rfind("转换结束：写入 " + std::to_string(report.entriesWritten) +
                                   " 项，失败 4 项。\r\n",
                               0) == 0,
                 message.c_str());
        QVERIFY2(message.find("gone.html：文件不存在") != std::string::npos, message.c_str());
        QVERIFY2(message.find("notes.txt：会覆盖要转换的源文件") != std::string::npos,
                 message.c_str());
        QVERIFY2(message.find("文件名含有控制字符") != std::string::npos, message.c_str());
    }

    void webPageThatCannotBeFetchedCountsAsFailed() {
        int port = 0;
        {
            // A server made and destroyed at once leaves a loopback port that refuses the
            // connection.
            qoril::testing::RawServer closed(
                [](const qoril::testing::RawRequest&) { return qoril::testing::RawReply{}; });
            port = closed.Port();
        }
        AddWebEntry("http://127.0.0.1:" + std::to_string(port) + "/x", true);
        // A refused connection may pass on a later attempt; here it may not.
        qoril::sources::WorkerOptions once;
        once.retries = 0;
        const auto report = window_->OnConvert(once);
        QCOMPARE(report.sourcesFailed, 1);
        QCOMPARE(report.filesWritten, 0);
        QVERIFY(QDir(outputDir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The message names the connection failure, and no file, not even a hidden one, was
        // written.
        QVERIFY(window_->messages.back().text.find("无法连接服务器") != std::string::npos);
    }

    // An error page and a broken gzip body are failures, although bytes
    // came: they write no file, and they are reported.
    void errorPagesCountAsNotFetched() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest& request) {
            qoril::testing::RawReply reply;
            if (request.Target() == "/missing") {
                reply.bytes = qoril::testing::HttpReply(404, {}, "<p>not here</p>");
            } else {
                // The header claims gzip but the body is plain text, so decompressing it fails.
                reply.bytes =
                    qoril::testing::HttpReply(200, {"Content-Encoding: gzip"}, "not gzip at all");
            }
            return reply;
        });
        AddWebEntry(server.Url("/missing"), true);
        AddWebEntry(server.Url("/gzip"), true);
        const auto report = window_->OnConvert();
        QCOMPARE(report.sourcesFailed, 2);
        // The error page is not saved as if it were the page.
        QVERIFY(QDir(outputDir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        const std::string& message = window_->messages.back().text;
        // The message carries the status and the reason phrase as the test server sent them.
        QVERIFY2(message.find("服务器返回错误状态 404（Status）") != std::string::npos,
                 message.c_str());
        QVERIFY2(message.find("压缩数据无法解码") != std::string::npos, message.c_str());
    }

    // Each page, then every link on it, page after page, after the entries
    // listed; links resolved against their page; a page that fails is not
    // listed, nor the links of its error page, and is named in one message
    // afterwards.
    void webLinkImportListsPagesAndLinks() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest& request) {
            qoril::testing::RawReply reply;
            const std::string target = request.Target();
            if (target == "/dir/index.html") {
                // One page with links of many kinds, relative and absolute, in upper case, with an
                // entity in the address, a fragment, a query, mailto and javascript, to show which
                // are listed.
                reply.bytes = qoril::testing::HttpReply(
                    200, {},
                    "<a href=\"news/1.html\" target=\"_blank\">\xD0\xC2\xCE\xC5<b>\xD2\xBB</b></a>"
                    "<a href='#top'>顶部</a><a href=\"?p=2\">下一页</a>"
                    "<A HREF=\"x.html\">X</A>"
                    "<a href=\"/q?a=1&amp;b=2\">Q</a><a href=\"mailto:me@x\">Mail</a>"
                    "<a href=\"javascript:void(0)\">JS</a><a href=\"index.html#end\">End</a>");
            } else if (target == "/second") {
                reply.bytes = qoril::testing::HttpReply(200, {}, "<a href=http://o/p>O</a>");
            } else {
                reply.bytes = qoril::testing::HttpReply(404, {}, "<a href=lost.html>lost</a>");
            }
            return reply;
        });
        const std::string first = server.Url("/dir/index.html");
        // Addresses are split at ASCII and full-width semicolons and trimmed of ASCII and
        // full-width spaces; empty pieces give nothing.
        window_->textToType =
            " " + first + " ；　；" + server.Url("/gone") + ";" + server.Url("/second") + ";";
        window_->filesToPick = {Source(QStringLiteral("old.html"), "x")};
        window_->OnImportLocalFiles();
        MainWindow::SetBoxText(window_->HtmlBox(), "old");
        window_->OnImportWebLinks();
        QCOMPARE(window_->asked[1], std::string("输入网页路径"));
        QCOMPARE(window_->offeredText, std::string());
        // Only two links of the first page are listed, with the entity in the query decoded;
        // /gone, which answered 404, adds neither itself nor its error page's link.
        const std::vector<std::pair<SourceKind, std::string>> wanted = {
            {SourceKind::kLocalFile, Source(QStringLiteral("old.html"), "x")},
            {SourceKind::kWebPage, first},
            {SourceKind::kWebLink, server.Url("/dir/news/1.html")},
            {SourceKind::kWebLink, server.Url("/q?a=1&b=2")},
            {SourceKind::kWebPage, server.Url("/second")},
            {SourceKind::kWebLink, "http://o/p"},
        };
        QCOMPARE(state_.sourceList.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            QCOMPARE(state_.sourceList[i].kind, wanted[i].first);
            QCOMPARE(state_.sourceList[i].location, wanted[i].second);
        }
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QStringLiteral("old.html"), QString::fromStdString(first),
                              QStringLiteral("新闻一"), QStringLiteral("Q"),
                              QString::fromStdString(server.Url("/second")), QStringLiteral("O")}));
        // Pages come ticked and links unticked, after the local entry kept from before.
        QCOMPARE(Ticks(window_->SourceListBox()),
                 (QList<bool>{true, true, false, false, true, false}));
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QCOMPARE(window_->Progress()->value(), 0);
        QCOMPARE(window_->messages.size(), std::size_t{1});
        // The failed page is named in one message after the import, with its status.
        QCOMPARE(window_->messages[0].text, "以下网页无法下载：\r\n" + server.Url("/gone") +
                                                "：服务器返回错误状态 404（Status）");
    }

    // A cancelled question, or a text with no address in it, leaves the list
    // as it was.
    void webLinkImportStopsOnCancelOrNoAddress_data() {
        QTest::addColumn<std::optional<std::string>>("typed");
        QTest::newRow("cancel") << std::optional<std::string>();
        // Full-width spaces count as blank as well.
        QTest::newRow("blank") << std::optional<std::string>(" 　 ");
        QTest::newRow("line breaks and tabs") << std::optional<std::string>("\r\n\t\n");
        // Semicolons of either width with nothing between them give no address.
        QTest::newRow("semicolons alone") << std::optional<std::string>("；;");
    }
    void webLinkImportStopsOnCancelOrNoAddress() {
        QFETCH(std::optional<std::string>, typed);
        window_->filesToPick = {Source(QStringLiteral("kept.html"), "x")};
        window_->OnImportLocalFiles();
        window_->textToType = typed;
        window_->OnImportWebLinks();
        QCOMPARE(ItemTexts(window_->SourceListBox()), QStringList{QStringLiteral("kept.html")});
        QCOMPARE(state_.sourceList.front().kind, SourceKind::kLocalFile);
    }

    // A link from the import previews and converts like any entry.
    void importedLinkPreviewsAndConverts() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest& request) {
            qoril::testing::RawReply reply;
            // The table of contents links to the chapter with a text ending in encoded arrows.
            reply.bytes = qoril::testing::HttpReply(200, {},
                                                    request.Target() == "/toc.html"
                                                        ? "<a href=\"c1.html\">\xB5\xDA\xD2\xBB"
                                                          "\xD5\xC2 &gt;&gt;</a>"
                                                        : "<p>chapter one</p>");
            return reply;
        });
        window_->textToType = server.Url("/toc.html");
        window_->OnImportWebLinks();
        // The typed page and its one link.
        QCOMPARE(window_->Host().ItemCount(), 2);
        window_->SourceListBox()->setCurrentRow(1);
        window_->OnPreview();
        QCOMPARE(MainWindow::BoxText(window_->TextBox()), std::string("chapter one\n\n"));
        // Everything is unticked and the link alone ticked again, so the run writes only the
        // link's text.
        qoril::sources::UntickAllSources(window_->Host());
        window_->SourceListBox()->item(1)->setCheckState(Qt::Checked);
        window_->OnConvert();
        // The file is named after the link's text, arrows dropped.
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("第一章.txt"))),
                      "chapter one\r\n\r\n");
    }

    void closingDuringAnImportEndsIt() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            // The reply hangs, so the import is still waiting when the timer closes the window.
            reply.hang = true;
            return reply;
        });
        window_->textToType = server.Url("/hangs");
        bool disabled = false;
        QTimer::singleShot(100, window_.get(), [&] {
            // The third import-and-run action must be disabled while the import works; then the
            // window is closed, which the scripted window agrees to.
            disabled = !window_->ImportAndRunActions()[2]->isEnabled();
            window_->close();
        });
        window_->OnImportWebLinks();
        QVERIFY(disabled);
        // No entry was added, no message shown, and the busy question came once.
        QCOMPARE(window_->Host().ItemCount(), 0);
        QVERIFY(window_->messages.empty());
        QCOMPARE(window_->quitQuestions, 1);
    }

    void runStopsEarlyWithItsMessages() {
        // With an empty list the run stops at once with a hint and asks nothing more.
        window_->OnConvert();
        QCOMPARE(window_->asked, std::vector<std::string>{"提示"});
        QCOMPARE(window_->messages.back().text,
                 std::string("请先选择需要转换的HTML文件或网页链接！"));

        window_->filesToPick = {Source(QStringLiteral("a.html"), "a")};
        window_->OnImportLocalFiles();
        // A folder that does not exist and a path that is a file are both refused with an error
        // box.
        for (const std::string& folder : {Native(outputDir_.filePath(QStringLiteral("missing"))),
                                          Native(sourceDir_.filePath(QStringLiteral("a.html")))}) {
            window_->folderToPick = folder;
            window_->OnConvert();
            QCOMPARE(window_->messages.back().text, std::string("所选文件夹不可用！"));
            QCOMPARE(window_->messages.back().title, std::string("错误"));
            QCOMPARE(window_->messages.back().icon, qoril::sources::MessageIcon::kError);
        }
        window_->folderToPick.clear();
        const std::size_t messages = window_->messages.size();
        window_->OnConvert();  // cancelled: no message
        QCOMPARE(window_->messages.size(), messages);
        QVERIFY(QDir(outputDir_.path()).entryList(QDir::Files).isEmpty());
    }

    // In UTF-8 and GB18030 the preview, the labels and the files keep what
    // GBK lacks; in GBK the text box shows the "?" its file holds.
    void outputEncodingKeepsEveryCharacterItCan_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("written");
        // In GBK the first two characters become "?", and the text box shows the same "?" the file
        // holds.
        QTest::newRow("GBK") << int(qoril::sources::TextEncoding::kGbk)
                             << QStringLiteral("? ? 中 €") << QByteArray("? ? \xD6\xD0 \x80");
        QTest::newRow("UTF-8") << int(qoril::sources::TextEncoding::kUtf8)
                               << QStringLiteral("😀 ß 中 €") << QByteArray("😀 ß 中 €");
        // GB18030 has bytes for every character, so nothing is lost, as in UTF-8.
        QTest::newRow("GB18030") << int(qoril::sources::TextEncoding::kGb18030)
                                 << QStringLiteral("😀 ß 中 €")
                                 << QByteArray(
                                        "\x94\x39\xFC\x36 \x81\x30\x89\x38 "
                                        "\xD6\xD0 \xA2\xE3");
    }
    void outputEncodingKeepsEveryCharacterItCan() {
        QFETCH(int, encoding);
        QFETCH(QString, shown);
        QFETCH(QByteArray, written);
        window_->SetOutputEncoding(static_cast<qoril::sources::TextEncoding>(encoding));
        window_->filesToPick = {
            Source(QStringLiteral("u.html"), "<meta charset='utf-8'><p>😀 ß 中 €</p>")};
        window_->OnImportLocalFiles();
        window_->SourceListBox()->setCurrentRow(0);
        window_->OnPreview();
        // The preview shows what the file will hold, with LF for its line breaks.
        QCOMPARE(window_->TextBox()->toPlainText(), shown + QStringLiteral("\n\n"));
        // The HTML box shows the same characters: in GBK the page itself is worked on in code page
        // 936.
        QVERIFY(window_->HtmlBox()->toPlainText().contains(shown));
        window_->OnConvert();
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("u.txt"))),
                      written.toStdString() + "\r\n\r\n");
        // Back to GBK, the encoding the other tests expect.
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kGbk);
    }

    // "文件 / 文本样式": the readable style lays out the preview, the run
    // and the merged file; choosing it redoes the preview shown, and the
    // choice is kept in the settings. The main-text style's preview shows
    // what its run writes, and its merged entry opens with a title line.
    void textStyleLaysOutPreviewRunAndMergedFile() {
        const QString readableText = QStringLiteral("标题\n\n- 苹果\n- 香蕉\n");
        window_->filesToPick = {
            Source(QStringLiteral("s.html"),
                   "<meta charset='utf-8'><h1>标题</h1><ul><li>苹果<li>香蕉</ul>")};
        window_->OnImportLocalFiles();
        window_->SourceListBox()->setCurrentRow(0);
        window_->OnPreview();
        // The default rules style runs the heading and the list items together.
        QCOMPARE(window_->TextBox()->toPlainText(), QStringLiteral("标题苹果香蕉"));
        // Choosing the style redoes the preview shown at once, with no OnPreview call.
        window_->SetTextStyle(qoril::sources::TextStyle::kReadable);
        QCOMPARE(window_->TextBox()->toPlainText(), readableText);
        // Kept under the textStyle key of the program's settings.
        QCOMPARE(QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"))
                     .value(QStringLiteral("textStyle"))
                     .toString(),
                 QStringLiteral("readable"));
        window_->OnConvert();
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("s.txt"))),
                      std::string("\xB1\xEA\xCC\xE2\r\n\r\n- \xC6\xBB\xB9\xFB\r\n- "
                                  "\xCF\xE3\xBD\xB6\r\n"));
        window_->MergeBox()->setChecked(true);
        window_->textToType = "all";
        // Changing the encoding redoes the preview too; the readable text is the same in UTF-8.
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kUtf8);
        QCOMPARE(window_->TextBox()->toPlainText(), readableText);
        window_->OnConvert();
        // The merged entry is the readable text followed by one CR LF.
        COMPARE_BYTES(ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("all.txt"))),
                      std::string("标题\r\n\r\n- 苹果\r\n- 香蕉\r\n\r\n"));
        window_->SetTextStyle(qoril::sources::TextStyle::kMain);
        const QString mainText = window_->TextBox()->toPlainText();
        QVERIFY2(mainText.contains(QStringLiteral("- 香蕉")), qPrintable(mainText));
        window_->OnConvert();
        const std::string merged =
            ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("all.txt")));
        // The main style's merged entry opens with a line of its own: the heading, or the entry's
        // name s.
        QVERIFY2(merged.rfind("标题\r\n", 0) == 0 || merged.rfind("s\r\n", 0) == 0, merged.c_str());
        window_->MergeBox()->setChecked(false);
        window_->OnConvert();
        // Without merging, the main style's file matches its preview once CR LF becomes LF.
        QCOMPARE(QString::fromStdString(
                     ReadBytes(QDir(outputDir_.path()).filePath(QStringLiteral("s.txt"))))
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                 mainText);
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kGbk);
        // Back to GBK and the rules style, whose preview joins the text again.
        window_->SetTextStyle(qoril::sources::TextStyle::kRules);
        QCOMPARE(window_->TextBox()->toPlainText(), QStringLiteral("标题苹果香蕉"));
    }

    void linkLabelsKeepTheirCharactersInUtf8() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.bytes = qoril::testing::HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                                    "<a href=\"/c\">Café 😀</a>");
            return reply;
        });
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kUtf8);
        window_->textToType = server.Url("/");
        window_->OnImportWebLinks();
        // In UTF-8 the link's item text keeps characters GBK lacks.
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QString::fromStdString(server.Url("/")), QStringLiteral("Café 😀")}));
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kGbk);
    }

    // Esc during a run over slow pages ends it within a second: the files
    // written so far stay, the message says "已停止", and the window is
    // ready for the next command. The same for a merged run, whose file
    // holds the texts that came.
    void escapeStopsARunAndKeepsWhatWasDone_data() {
        QTest::addColumn<bool>("merge");
        QTest::newRow("files") << false;
        QTest::newRow("merged") << true;
    }
    void escapeStopsARunAndKeepsWhatWasDone() {
        QFETCH(bool, merge);
        SlowPages pages(std::chrono::milliseconds(300));
        // Forty pages of 300 ms each, far more than come by 700 ms.
        for (int i = 0; i < 40; ++i)
            AddWebEntry(pages.Url("127.0.0.1", std::string("/").append(std::to_string(i))), true);
        window_->MergeBox()->setChecked(merge);
        window_->textToType = "all";
        QElapsedTimer sinceStop;
        // sinceStop starts just before the key, so the bound measures the stop alone.
        QTimer::singleShot(700, window_.get(), [&] {
            sinceStop.start();
            QTest::keyClick(window_->SourceListBox(), Qt::Key_Escape);
        });
        const auto report = window_->OnConvert();
        // isValid proves the timer fired while the run still worked.
        QVERIFY2(sinceStop.isValid() && sinceStop.elapsed() < 1500,
                 qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(report.stopped);
        QVERIFY(window_->isVisible());
        QVERIFY2(window_->messages.back().text.rfind("已停止", 0) == 0,
                 window_->messages.back().text.c_str());
        const QStringList written = QDir(outputDir_.path()).entryList(QDir::Files);
        if (merge) {
            // A merged run that was stopped still writes its file with the texts that came.
            QCOMPARE(written, QStringList{QStringLiteral("all.txt")});
        } else {
            // Some pages were written, not all.
            QVERIFY(!written.isEmpty() && written.size() < 40);
        }
        // Every import and run action is enabled again, so the next command can start.
        for (QAction* action : window_->ImportAndRunActions())
            QVERIFY(action->isEnabled());
    }

    void previewShowsPageAndText() {
        const std::string page = "<head>h</head><p>" + kDiYiYe + "</p>x&lt;y";
        window_->filesToPick = {Source(QStringLiteral("p.html"), page),
                                Source(QStringLiteral("q.html"), "<b>q</b>")};
        window_->OnImportLocalFiles();
        // The second tab is chosen first, to show that a preview keeps the tab.
        window_->PreviewTabs()->setCurrentIndex(1);
        QListWidget* list = window_->SourceListBox();
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // The click makes the row current; the double click is what fills the boxes, as no
        // OnPreview is called.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // The HTML box shows the page decoded, the entity left as written.
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()),
                 std::string("<head>h</head><p>第一页</p>x&lt;y"));
        // The text box shows what a run writes for the entry.
        const std::string text = qoril::convert::ConvertHtmlToText(page);
        QCOMPARE(window_->TextBox()->toPlainText(),
                 QString::fromStdString(qoril::decode::AnsiToUtf8(text))
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(window_->PreviewTabs()->currentIndex(), 1);
        // Neither click changed a tick.
        QCOMPARE(Ticks(list), (QList<bool>{true, true}));

        // A vanished file empties both boxes.
        QFile::remove(sourceDir_.filePath(QStringLiteral("p.html")));
        window_->OnPreview();
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QVERIFY(window_->TextBox()->toPlainText().isEmpty());
    }

    // A page of megabytes fills the boxes a piece at a time; pieces end
    // neither inside a double-byte character nor between CR and LF.
    void previewOfLargePageShowsItWhole_data() {
        QTest::addColumn<QByteArray>("pattern");
        // The first piece would end between CR and LF (at 256 KiB)...
        QTest::newRow("line break at the cut") << QByteArray("\nabc<br>\r");
        // ... or inside a double-byte character.
        QTest::newRow("character at the cut") << QByteArray(
            "\xD6\xD0"
            "a");
        // An 11-byte pattern, which 256 KiB is not a multiple of, so the characters and line
        // breaks meet the cut out of step.
        QTest::newRow("odd run") << QByteArray("\xB5\xDA\xD2\xBB\xD2\xB3\r\n\r\n.");
    }
    void previewOfLargePageShowsItWhole() {
        QFETCH(QByteArray, pattern);
        std::string page;
        // At least 600 KiB, more than two pieces of 256 KiB.
        while (page.size() < (std::size_t{600} << 10))
            page += pattern.toStdString();
        window_->filesToPick = {Source(QStringLiteral("big.html"), page)};
        window_->OnImportLocalFiles();
        window_->SourceListBox()->setCurrentRow(0);
        window_->OnPreview();
        // The box holds lines, not break bytes: CR LF and a lone CR both become LF, so "a\r\nb\rc"
        // gives "a\nb\nc".
        auto shown = [](std::string text) {
            std::string lf;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '\r') {
                    lf += text[i];
                } else if (i + 1 == text.size() || text[i + 1] != '\n') {
                    lf += '\n';  // a lone CR breaks the line too
                }
            }
            return lf;
        };
        COMPARE_BYTES(MainWindow::BoxText(window_->HtmlBox()),
                      shown(qoril::decode::AnsiToUtf8(page)));
        COMPARE_BYTES(MainWindow::BoxText(window_->TextBox()),
                      shown(qoril::decode::AnsiToUtf8(qoril::convert::ConvertHtmlToText(page))));
        // The fill leaves the cursor at the top and nothing to undo.
        QCOMPARE(window_->HtmlBox()->textCursor().position(), 0);
        QVERIFY(!window_->HtmlBox()->document()->isUndoAvailable());
    }

    // A preview started while a large one still fills the boxes wins.
    void newerPreviewWinsOverOneStillFilling() {
        std::string page;
        // About 1 MiB, so filling the boxes takes several pieces.
        while (page.size() < (std::size_t{1} << 20))
            page += "<p>big page line</p>\r\n";
        window_->filesToPick = {Source(QStringLiteral("a-big.html"), page),
                                Source(QStringLiteral("b-small.html"), "<b>small</b>")};
        window_->OnImportLocalFiles();
        window_->SourceListBox()->setCurrentRow(0);
        // A zero timer runs once the first preview yields to the event loop while it fills; the
        // newer preview of the small page must end in both boxes.
        QTimer::singleShot(0, window_.get(), [&] {
            window_->SourceListBox()->setCurrentRow(1);
            window_->OnPreview();
        });
        window_->OnPreview();
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()), std::string("<b>small</b>"));
        QCOMPARE(MainWindow::BoxText(window_->TextBox()), std::string("small"));
    }

    void previewWithoutCurrentItemDoesNothing() {
        MainWindow::SetBoxText(window_->HtmlBox(), "kept");
        // No current row: the boxes keep what they held.
        window_->OnPreview();
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()), std::string("kept"));
    }

    void previewOfWebEntryKeepsTheWindowAlive() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.bytes = qoril::testing::HttpReply(200, {}, "<p>from the web</p>");
            // The delay keeps the preview waiting while the timer acts.
            reply.delay = std::chrono::milliseconds(300);
            return reply;
        });
        AddWebEntry(server.Url("/p"), true);
        window_->SourceListBox()->setCurrentRow(0);
        bool windowAnswered = false;
        // While the page comes, the line under the tabs says so.
        const QLabel* line = window_->findChild<QLabel*>(QStringLiteral("预览失败"));
        QVERIFY(line != nullptr);
        QString lineMeanwhile;
        // At 100 ms, inside the delay: unticking proves the window still takes input, and the
        // line's text is taken as shown then.
        QTimer::singleShot(100, [&] {
            window_->SourceListBox()->item(0)->setCheckState(Qt::Unchecked);
            windowAnswered = true;
            lineMeanwhile = line->isVisible() ? line->text() : QString();
        });
        window_->OnPreview();
        QVERIFY(windowAnswered);
        QCOMPARE(lineMeanwhile, QStringLiteral("正在加载预览…"));
        // Hidden again once the page has come.
        QVERIFY(line->isHidden());
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()), std::string("<p>from the web</p>"));
        QCOMPARE(MainWindow::BoxText(window_->TextBox()), std::string("from the web\n\n"));
    }

    // Web entries are fetched a few at once, at most two per host, and
    // written in list order; an entry unticked before the run reaches it is
    // not written. Meanwhile the imports and the run are disabled, the rest
    // stays live.
    void webRunFetchesAheadAndHonoursLateUnticks() {
        SlowPages pages(std::chrono::milliseconds(150));
        for (int i = 0; i < 8; ++i) {
            // Hosts alternate, four entries each, to test the limit per host.
            const std::string host = i % 2 == 0 ? "127.0.0.1" : "localhost";
            AddWebEntry(pages.Url(host, std::string("/").append(std::to_string(i))), true);
        }
        bool checked = false;
        // At 50 ms, while the first fetches wait: the imports and the run are disabled, the merge
        // box is live, and the last entry is unticked before the run reaches it.
        QTimer::singleShot(50, [&] {
            checked = true;
            for (QAction* action : window_->ImportAndRunActions())
                QVERIFY(!action->isEnabled());
            QVERIFY(window_->MergeBox()->isEnabled());
            window_->SourceListBox()->item(7)->setCheckState(Qt::Unchecked);
        });
        const auto report = window_->OnConvert();
        QVERIFY(checked);
        for (QAction* action : window_->ImportAndRunActions())
            QVERIFY(action->isEnabled());
        QCOMPARE(report.filesWritten, 7);
        // Three or four requests at once in all, and at most two per host.
        QVERIFY2(pages.MaxInFlight() >= 3 && pages.MaxInFlight() <= 4,
                 qPrintable(QString::number(pages.MaxInFlight())));
        QVERIFY(pages.MaxPerHost() <= 2);
        const QDir out(outputDir_.path());
        QCOMPARE(out.entryList(QDir::Files).size(), 7);
        // The unticked page's file would carry this cleaned name; it must not exist.
        const QString last = QString::fromStdString(
            qoril::sources::CleanName(pages.Url("localhost", "/7")) + ".txt");
        QVERIFY(!QFileInfo::exists(out.filePath(last)));
    }

    void closingDuringAWaitEndsTheRun() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.hang = true;
            return reply;
        });
        AddWebEntry(server.Url("/hangs"), true);
        // A local file after the hanging page; no file written shows that the close ends the run
        // rather than skipping to it.
        AddEntry(
            qoril::sources::Source{SourceKind::kLocalFile, Source(QStringLiteral("l.html"), "x")},
            "l.html", true);
        QTimer::singleShot(100, window_.get(), [&] { window_->close(); });
        QElapsedTimer clock;
        clock.start();
        const auto report = window_->OnConvert();
        // The run ends within 30 s of its start, not after the page's wait.
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(report.filesWritten, 0);
        QVERIFY(QDir(outputDir_.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(window_->messages.empty());
        QVERIFY(!window_->isVisible());
    }

    void closingDuringAPreviewEndsIt() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.hang = true;
            return reply;
        });
        AddWebEntry(server.Url("/hangs"), true);
        window_->SourceListBox()->setCurrentRow(0);
        MainWindow::SetBoxText(window_->HtmlBox(), "before");
        QTimer::singleShot(100, window_.get(), [&] { window_->close(); });
        window_->OnPreview();
        // The box keeps what it held: the ended preview writes nothing.
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()), std::string("before"));
    }

  private:
    // A path as native bytes, the form the entries hold.
    static std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

    // Writes a source file and returns its native path.
    std::string Source(const QString& name, const std::string& bytes) {
        // Writes the file into the source folder.
        const QString path = sourceDir_.filePath(name);
        WriteBytes(path, bytes);
        return Native(path);
    }

    // Appends an entry to the window's list, as an import would list it.
    void AddEntry(const qoril::sources::Source& source, const std::string& itemText, bool ticked) {
        // ReplaceSources takes the whole list, so the entries' texts and ticks are copied out and
        // the new entry appended to them.
        qoril::app::WindowHost& host = window_->Host();
        qoril::sources::SourceList sources = host.Sources();
        std::vector<std::string> texts;
        std::vector<bool> ticks;
        for (int i = 0; i < host.ItemCount(); ++i) {
            texts.push_back(host.ItemText(i));
            ticks.push_back(host.ItemTicked(i));
        }
        sources.push_back(source);
        texts.push_back(itemText);
        ticks.push_back(ticked);
        host.ReplaceSources(std::move(sources), texts, ticks);
    }

    void AddWebEntry(const std::string& address, bool ticked) {
        AddEntry(qoril::sources::Source{SourceKind::kWebPage, address}, address, ticked);
    }

    QTemporaryDir sourceDir_;
    QTemporaryDir outputDir_;
    QTemporaryDir dataDir_;
    // Declared before window_, so the window is destroyed first and never outlives the state it
    // works on.
    ProgramState state_;
    std::unique_ptr<ScriptedWindow> window_;
};

// The class is declared in this file, so its moc output is included here.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
