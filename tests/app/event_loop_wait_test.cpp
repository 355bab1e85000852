// The window's wait for a request: window events go on being handled, and
// the time-out counts only quiet time.
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "event_loop_wait.h"
#include "support/raw_server.h"
#include "support/test_home.h"
#include "web/http_request.h"

using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;
using Clock = std::chrono::steady_clock;

namespace {

// Cookies of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// Answers /slow after 2.5 s and anything else at once.
RawServer::Handler SlowPage() {
    // Each reply body names its target, so a test can tell which request was answered.
    return [](const RawRequest& request) {
        RawReply reply{HttpReply(200, {}, "body of " + request.Target())};
        // The 2.5 s delay is well past the 1 s time-outs used below; the 2400 ms bounds are set
        // against it.
        if (request.Target() == "/slow") reply.delay = std::chrono::milliseconds(2500);
        return reply;
    };
}

}  // namespace

class EventLoopWaitTest : public QObject {
    Q_OBJECT

  private slots:
    void quietSpellEndsTheWait() {
        RawServer server(SlowPage());
        // The options carry the fixture's EventLoopWait, which keeps window events flowing while
        // the request waits.
        qoril::web::HttpRequestOptions options{wait_};
        options.timeoutSeconds = 1;
        // Starting at kNone makes the comparison prove that the request itself set kTimedOut.
        qoril::web::Failure failure = qoril::web::Failure::kNone;
        bool timerRan = false;
        // This timer can fire during the request only if the wait processes events.
        QTimer::singleShot(100, [&] { timerRan = true; });
        const auto start = Clock::now();
        QCOMPARE(qoril::web::HttpRequest(server.Url("/slow"), options, nullptr, &failure),
                 std::string());
        const auto elapsed = Clock::now() - start;
        QCOMPARE(failure, qoril::web::Failure::kTimedOut);
        // The elapsed time must be at least the 1 s time-out (with 50 ms slack) and short of the
        // 2.5 s reply, so the request was cut rather than answered.
        QVERIFY(elapsed >= std::chrono::milliseconds(950));
        QVERIFY(elapsed < std::chrono::milliseconds(2400));
        QVERIFY2(timerRan, "window events are handled during the wait");
    }

    void inputEventsExtendTheWait() {
        RawServer server(SlowPage());
        QWidget widget;
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTimer mouse;
        int moves = 0;
        QObject::connect(&mouse, &QTimer::timeout, [&] {
            // The x position cycles through 50 values inside the 100-pixel widget, so each posted
            // event is a real move.
            const QPointF at(10 + moves % 50, 20);
            QCoreApplication::postEvent(
                &widget, new QMouseEvent(QEvent::MouseMove, at, widget.mapToGlobal(at),
                                         Qt::NoButton, Qt::NoButton, Qt::NoModifier));
            ++moves;
        });
        // A move every 200 ms, well under the 1 s time-out, keeps the quiet time from ever
        // reaching it.
        mouse.start(200);
        qoril::web::HttpRequestOptions options{wait_};
        options.timeoutSeconds = 1;
        const auto start = Clock::now();
        // The full body arrives after 2.5 s although the time-out is 1 s.
        QCOMPARE(qoril::web::HttpRequest(server.Url("/slow"), options),
                 std::string("body of /slow"));
        QVERIFY(Clock::now() - start >= std::chrono::milliseconds(2400));
        QVERIFY(moves >= 5);
    }

    // The slice a command polls its stop request with ends on time although
    // input keeps coming, and handles that input meanwhile.
    void aSliceEndsWhateverTheInput() {
        QWidget widget;
        widget.resize(100, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTimer mouse;
        int moves = 0;
        QObject::connect(&mouse, &QTimer::timeout, [&] {
            const QPointF at(10 + moves % 50, 20);
            QCoreApplication::postEvent(
                &widget, new QMouseEvent(QEvent::MouseMove, at, widget.mapToGlobal(at),
                                         Qt::NoButton, Qt::NoButton, Qt::NoModifier));
            ++moves;
        });
        // Input arrives every 20 ms, far more often than the 300 ms slice, so the slice must end
        // on its own clock.
        mouse.start(20);
        // It is not yet signalled, so the first WaitFor can end only when its slice runs out.
        qoril::wait::WorkerDone done;
        const auto start = Clock::now();
        QVERIFY(!wait_.WaitFor(done, std::chrono::milliseconds(300)));
        const auto elapsed = Clock::now() - start;
        QVERIFY(elapsed >= std::chrono::milliseconds(300));
        QVERIFY2(elapsed < std::chrono::seconds(5), "the slice followed the input");
        QVERIFY(moves >= 3);
        // Once signalled, WaitFor reports true long before its 60 s limit.
        done.Signal();
        QVERIFY(wait_.WaitFor(done, std::chrono::seconds(60)));
    }

    // A page still arriving, a byte every 400 ms for 2.4 s, is not cut by a
    // 1 s quiet spell although the window sees no input; a page that stops
    // arriving is cut one spell after its last byte.
    void bytesFromTheServerExtendTheWait() {
        RawServer server(qoril::testing::DrippingPage);
        qoril::web::HttpRequestOptions options{wait_};
        options.timeoutSeconds = 1;
        // Starting at kOther makes the check below prove that a successful request sets kNone.
        qoril::web::Failure failure = qoril::web::Failure::kOther;
        auto start = Clock::now();
        QCOMPARE(qoril::web::HttpRequest(server.Url("/drip"), options, nullptr, &failure),
                 std::string("xxxxxx"));
        QCOMPARE(failure, qoril::web::Failure::kNone);
        // The page sends six bytes 400 ms apart, about 2.4 s in all; the bound allows 100 ms of
        // slack.
        QVERIFY(Clock::now() - start >= std::chrono::milliseconds(2300));

        start = Clock::now();
        QCOMPARE(qoril::web::HttpRequest(server.Url("/stops"), options, nullptr, &failure),
                 std::string());
        QCOMPARE(failure, qoril::web::Failure::kTimedOut);
        const auto elapsed = Clock::now() - start;
        // At least 1.7 s: the bytes that arrive before the page stops push the cut past a single 1
        // s spell.
        QVERIFY(elapsed >= std::chrono::milliseconds(1700));
        QVERIFY(elapsed < std::chrono::milliseconds(3500));
    }

    void aRequestStartedDuringTheWaitRunsToItsEnd() {
        RawServer server(SlowPage());
        std::string inner;
        // At 200 ms, while the outer request is still waiting, this timer starts a second request
        // through the same wait.
        QTimer::singleShot(200,
                           [&] { inner = qoril::web::HttpRequest(server.Url("/fast"), {wait_}); });
        // Only the wait is given; every other option keeps its default.
        const std::string outer = qoril::web::HttpRequest(server.Url("/slow"), {wait_});
        QCOMPARE(outer, std::string("body of /slow"));
        // The inner request finished with its own body, and the outer one still got its full
        // reply.
        QCOMPARE(inner, std::string("body of /fast"));
    }

  private:
    // One EventLoopWait shared by every test and passed into each request's options.
    qoril::app::EventLoopWait wait_;
};

QTEST_MAIN(EventLoopWaitTest)
#include "event_loop_wait_test.moc"
