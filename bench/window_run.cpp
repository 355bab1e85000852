// The window's main job, measured on the offscreen platform with real
// widgets and real files:
//   qoril-window-run local [COUNT]   run over COUNT local pages of ~50 KB
//   qoril-window-run web [COUNT]     run over COUNT pages from a loopback
//                                    server answering each after 50 ms, with
//                                    the window's look-ahead and one at a time
//   qoril-window-run preview [MB]    preview of one page of MB megabytes
//   qoril-window-run big [MB]        run over one local page of MB megabytes
//                                    (300 by default), into its own file and
//                                    then merged, with the process's peak
//                                    memory (VmHWM) before and after each
//   qoril-window-run links [COUNT]   link import of one page with COUNT links
//                                    from a loopback server
//   qoril-window-run tick [COUNT]    COUNT link entries listed, then ticked
//                                    by address ("按地址勾选...", every
//                                    other entry matching)
//   qoril-window-run stop [COUNT]    a run over COUNT pages answering after
//                                    300 ms, stopped with Esc after 1 s: the
//                                    time from Esc to the run's end
//   qoril-window-run shot FILE.png   the window maximised, with 300 link
//                                    entries and a run in progress, drawn
//                                    into FILE.png
// Besides the time, each prints the longest spell in which the window's
// event loop did not turn (a 5 ms timer that notes its longest gap), which
// tells whether the window repainted throughout.
#include <httplib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "application.h"
#include "commands/commands.h"
#include "corpus.h"
#include "main_window.h"
#include "program_state.h"

namespace {

// The window with its dialogs answered by the benchmark.
class BenchWindow : public qoril::app::MainWindow {
  public:
    using MainWindow::MainWindow;
    std::vector<std::string> files;
    std::string folder;
    std::string typed;  // the answer of every input box
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest&) override { return files; }
    std::string AskFolder(const std::string&) override { return folder; }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return typed;
    }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        if (text.rfind("转换完成", 0) != 0) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    // The closing message of a run, as a message: no box, no folder opened.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }
};

// The longest time between two turns of the event loop while it is armed.
class LoopWatch {
  public:
    LoopWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.setInterval(5);
    }
    void Start() {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double Stop() {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return static_cast<double>(longest_) / 1e6;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int RunLocal(BenchWindow& window, int count) {
    QTemporaryDir in;
    QTemporaryDir out;
    for (int i = 0; i < count; ++i) {
        const std::string path = in.filePath(QStringLiteral("page%1.html").arg(i)).toStdString();
        std::ofstream(path, std::ios::binary)
            << (i % 2 == 0 ? qoril::bench::EnglishPage(50000) : qoril::bench::ChinesePage(50000));
        window.files.push_back(path);
    }
    window.folder = out.path().toStdString();
    window.OnImportLocalFiles();
    LoopWatch watch;
    watch.Start();
    qoril::sources::RunReport report;
    const double seconds = Seconds([&] { report = window.OnConvert(); });
    const double gap = watch.Stop();
    std::printf(
        "local run: %d pages of ~50 KB in %.3f s = %.0f files/s; longest event-loop gap "
        "%.1f ms; written %d, failed %d\n",
        count, seconds, count / seconds, gap, report.filesWritten,
        report.sourcesFailed + report.filesFailed);
    return report.filesWritten == count ? 0 : 1;
}

int RunWeb(BenchWindow& window, int count) {
    httplib::Server server;
    server.Get(R"(/page/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        response.set_content("<p>page " + request.matches[1].str() + "</p>", "text/html");
    });
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Two host names for the one server, so that the per-host limit of two
    // still lets four pages come at once.
    qoril::sources::SourceList pages;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        const std::string url = std::string("http://") + (i % 2 == 0 ? "127.0.0.1" : "localhost") +
                                ":" + std::to_string(port) + "/page/" + std::to_string(i);
        pages.push_back({qoril::sources::SourceKind::kWebPage, url});
        texts.push_back(url);
    }
    window.Host().ReplaceSources(std::move(pages), texts, std::vector<bool>(texts.size(), true));
    QTemporaryDir out;
    window.folder = out.path().toStdString();
    qoril::sources::WorkerOptions sequential;
    sequential.threads = 1;
    sequential.maxWebAhead = 1;
    sequential.maxLocalAhead = 1;
    double times[2] = {0, 0};
    int status = 0;
    for (int round = 0; round < 2; ++round) {
        const qoril::sources::WorkerOptions options =
            round == 0 ? sequential : qoril::sources::WorkerOptions{};
        qoril::sources::RunReport report;
        times[round] = Seconds([&] { report = window.OnConvert(options); });
        if (report.filesWritten != count) status = 1;
    }
    std::printf(
        "web run: %d pages answered after 50 ms: one at a time %.3f s, window look-ahead "
        "%.3f s, %.2fx\n",
        count, times[0], times[1], times[0] / times[1]);
    server.stop();
    serving.join();
    return status;
}

// A GBK page of `megabytes` MiB written a MiB at a time from a small
// piece (paragraphs, a table row, references, a comment), so that the bench
// itself holds neither the page nor a corpus: the peak memory is the
// window's.
void WriteBigPage(const std::string& path, int megabytes) {
    std::string piece;
    // "中国的人民" in code page 936.
    const std::string words = "\xD6\xD0\xB9\xFA\xB5\xC4\xC8\xCB\xC3\xF1";
    while (piece.size() < (std::size_t{1} << 20)) {
        piece += "<div class=\"p\"><p>" + words + " text &amp; more&nbsp;" + words +
                 "</p><!-- note --><table><tr><td>" + words + "</td><td>42</td></tr></table>" +
                 "<br />\r\n";
    }
    std::ofstream file(path, std::ios::binary);
    file << "<html><head><meta charset=\"gbk\"><title>big</title></head><body>\r\n";
    for (int i = 0; i < megabytes; ++i)
        file << piece;
    file << "</body></html>\r\n";
}

// The process's peak resident memory so far, in MiB.
double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    return 0;
}

int RunBig(BenchWindow& window, int megabytes) {
    QTemporaryDir in;
    QTemporaryDir out;
    const std::string path = in.filePath(QStringLiteral("big.html")).toStdString();
    std::printf("peak memory at the start: %.1f MiB\n", PeakMemoryMiB());
    WriteBigPage(path, megabytes);
    std::printf("peak memory with the page written: %.1f MiB\n", PeakMemoryMiB());
    window.files = {path};
    window.folder = out.path().toStdString();
    window.OnImportLocalFiles();
    std::printf("peak memory with the page written and listed: %.1f MiB\n", PeakMemoryMiB());
    int status = 0;
    for (const bool merged : {false, true}) {
        window.MergeBox()->setChecked(merged);
        const double before = PeakMemoryMiB();
        qoril::sources::RunReport report;
        const double seconds = Seconds([&] { report = window.OnConvert(); });
        std::printf(
            "run of a %d MB page%s: %.3f s; peak memory %.1f MiB before, %.1f MiB "
            "after; written %d, failed %d\n",
            megabytes, merged ? ", merged" : "", seconds, before, PeakMemoryMiB(),
            report.filesWritten, report.sourcesFailed + report.filesFailed);
        if (report.filesWritten != 1) status = 1;
        for (const QFileInfo& file : QDir(out.path()).entryInfoList(QDir::Files))
            std::printf("  %s: %lld bytes\n", qPrintable(file.fileName()), file.size());
    }
    return status;
}

int RunPreview(BenchWindow& window, int megabytes) {
    QTemporaryDir in;
    const std::string path = in.filePath(QStringLiteral("big.html")).toStdString();
    WriteBigPage(path, megabytes);
    window.files = {path};
    window.OnImportLocalFiles();
    window.SourceListBox()->setCurrentRow(0);
    LoopWatch watch;
    watch.Start();
    const double seconds = Seconds([&] { window.OnPreview(); });
    QApplication::processEvents();
    const double gap = watch.Stop();
    std::printf(
        "preview of a %d MB page: %.3f s; longest event-loop gap %.1f ms; peak memory "
        "%.1f MiB\n",
        megabytes, seconds, gap, PeakMemoryMiB());
    return 0;
}

int RunLinks(BenchWindow& window, int count) {
    std::string page = "<html><head><title>toc</title></head><body><ul>\n";
    for (int i = 0; i < count; ++i) {
        // "第N章 标题" in code page 936.
        page += "<li><a href=\"chapter/" + std::to_string(i) + ".html\" title=\"c\">\xB5\xDA" +
                std::to_string(i) + "\xD5\xC2 <b>\xB1\xEA\xCC\xE2</b></a></li>\n";
    }
    page += "</ul></body></html>";
    httplib::Server server;
    server.Get("/toc.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    window.typed = "http://127.0.0.1:" + std::to_string(port) + "/toc.html";
    const double seconds = Seconds([&] {
        window.OnImportWebLinks();
        QApplication::processEvents();  // the list repaints once, unlocked
    });
    std::printf("link import: one page of %zu bytes with %d links in %.3f s; %d list entries\n",
                page.size(), count, seconds, window.Host().ItemCount());
    server.stop();
    serving.join();
    return window.Host().ItemCount() == count + 1 ? 0 : 1;
}

int RunTick(BenchWindow& window, int count) {
    qoril::sources::SourceList entries;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        // Half of the chapters under /Book/, half under /notes/.
        const std::string url = std::string("http://127.0.0.1/") + (i % 2 == 0 ? "Book" : "notes") +
                                "/chapter-" + std::to_string(i) + ".html";
        entries.push_back({qoril::sources::SourceKind::kWebPage, url});
        // "第N章" in code page 936.
        texts.push_back("\xB5\xDA" + std::to_string(i) + "\xD5\xC2");
    }
    const double listSeconds = Seconds([&] {
        window.Host().ReplaceSources(std::move(entries), texts,
                                     std::vector<bool>(texts.size(), false));
        QApplication::processEvents();
    });
    window.typed = "/book/";
    const double tickSeconds = Seconds([&] {
        window.TickByAddress();
        QApplication::processEvents();
    });
    int ticked = 0;
    for (int i = 0; i < window.Host().ItemCount(); ++i)
        ticked += window.Host().ItemTicked(i) ? 1 : 0;
    std::printf("tick by address: %d entries listed in %.1f ms, %d ticked in %.1f ms\n", count,
                listSeconds * 1e3, ticked, tickSeconds * 1e3);
    return ticked == (count + 1) / 2 ? 0 : 1;
}

// A loopback server whose pages answer after `delay`.
class SlowServer {
  public:
    explicit SlowServer(std::chrono::milliseconds delay) {
        server_.Get(R"(/page/(\d+))",
                    [delay](const httplib::Request& request, httplib::Response& response) {
                        std::this_thread::sleep_for(delay);
                        response.set_content("<p>第" + request.matches[1].str() + "章</p>",
                                             "text/html; charset=utf-8");
                    });
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SlowServer() {
        server_.stop();
        serving_.join();
    }
    std::string Url(int page) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/page/" + std::to_string(page);
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
};

// Lists `count` pages of `server` as link entries, all ticked.
void ListPages(BenchWindow& window, const SlowServer& server, int count) {
    qoril::sources::SourceList entries;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        entries.push_back({qoril::sources::SourceKind::kWebLink, server.Url(i)});
        texts.push_back("第" + std::to_string(i + 1) + "章");
    }
    window.Host().ReplaceSources(std::move(entries), texts, std::vector<bool>(texts.size(), true));
}

int RunStop(BenchWindow& window, int count) {
    SlowServer server(std::chrono::milliseconds(300));
    ListPages(window, server, count);
    QTemporaryDir out;
    window.folder = out.path().toStdString();
    std::chrono::steady_clock::time_point pressed;
    LoopWatch watch;
    QTimer::singleShot(1000, &window, [&] {
        watch.Start();
        pressed = std::chrono::steady_clock::now();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window.SourceListBox(), &escape);
    });
    const qoril::sources::RunReport report = window.OnConvert();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    const double gap = watch.Stop();
    std::printf(
        "stop: the run ended %.0f ms after Esc (%d files written), longest event-loop "
        "gap meanwhile %.1f ms\n",
        seconds * 1e3, report.filesWritten, gap);
    return report.stopped ? 0 : 1;
}

int RunShot(BenchWindow& window, const char* file) {
    SlowServer server(std::chrono::milliseconds(800));
    ListPages(window, server, 300);
    window.showMaximized();
    // Without a window manager (a bare X server) maximising is the
    // screen's whole area.
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    QTemporaryDir out;
    window.folder = out.path().toStdString();
    bool saved = false;
    QTimer::singleShot(1500, &window, [&] {
        window.SourceListBox()->scrollToItem(window.SourceListBox()->item(40));
        saved = window.grab().save(QString::fromLocal8Bit(file));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window.SourceListBox(), &escape);
    });
    window.OnConvert();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char dataHome[] = "/tmp/qoril-window-run-XXXXXX";
    ::setenv("XDG_DATA_HOME", ::mkdtemp(dataHome), 1);
    QApplication application(argc, argv);
    qoril::app::ConfigureApplication();
    qoril::app::ProgramState state;
    BenchWindow window(state);
    window.show();
    const std::string mode = argc > 1 ? argv[1] : "local";
    const int amount = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "local") return RunLocal(window, amount > 0 ? amount : 2000);
    if (mode == "web") return RunWeb(window, amount > 0 ? amount : 200);
    if (mode == "preview") return RunPreview(window, amount > 0 ? amount : 10);
    if (mode == "big") return RunBig(window, amount > 0 ? amount : 300);
    if (mode == "links") return RunLinks(window, amount > 0 ? amount : 20000);
    if (mode == "tick") return RunTick(window, amount > 0 ? amount : 2000);
    if (mode == "stop") return RunStop(window, amount > 0 ? amount : 200);
    if (mode == "shot" && argc > 2) return RunShot(window, argv[2]);
    std::fprintf(stderr,
                 "usage: qoril-window-run local|web|preview|big|links|tick|stop [AMOUNT]\n"
                 "       qoril-window-run shot FILE.png\n");
    return 2;
}
