#include "event_loop_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace qoril::app {

namespace {

// Restarts the quiet-spell timer on every input event of the application.
class ActivityWatch : public QObject {
  public:
    ActivityWatch(QTimer* timer, std::chrono::milliseconds spell) : timer_(timer), spell_(spell) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsInputEvent(event->type())) timer_->start(spell_);
        return QObject::eventFilter(watched, event);
    }

  private:
    QTimer* timer_;
    std::chrono::milliseconds spell_;
};

}  // namespace

bool IsInputEvent(int eventType) {
    switch (eventType) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

void EventLoopWait::Cancel() {
    cancelled_ = true;
    for (QEventLoop* loop : loops_)
        loop->quit();
}

bool EventLoopWait::Wait(web::WorkerDone& done, std::chrono::seconds quietSpell) {
    if (done.IsSignalled()) return true;
    if (cancelled_) return false;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    const std::chrono::milliseconds spell(quietSpell);
    quiet.setInterval(spell);
    bool timedOut = false;
    // Bytes from the server also count as activity. The worker only notes
    // when they came; when the timer runs out, a byte within the spell
    // sets it again for the rest of the spell, so the worker never has to
    // reach into this thread.
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
        const auto sinceByte = std::chrono::steady_clock::now() - done.LastActivity();
        if (sinceByte < spell) {
            quiet.start(std::chrono::ceil<std::chrono::milliseconds>(spell - sinceByte));
            return;
        }
        timedOut = true;
        loop.quit();
    });
    ActivityWatch watch(&quiet, spell);
    QCoreApplication::instance()->installEventFilter(&watch);
    // The worker's thread only posts; the loop quits on its own thread. The
    // callback is cleared before the loop goes away, and a posted call dies
    // with its loop.
    QEventLoop* target = &loop;
    done.OnSignal([target] {
        QMetaObject::invokeMethod(
            target, [target] { target->quit(); }, Qt::QueuedConnection);
    });
    quiet.start();
    // A handler run from here may start a request of its own; this loop
    // goes on only after that inner wait has returned.
    loops_.append(&loop);
    while (!done.IsSignalled() && !timedOut && !cancelled_)
        loop.exec();
    loops_.removeOne(&loop);
    done.ClearCallback();
    QCoreApplication::instance()->removeEventFilter(&watch);
    return done.IsSignalled();
}

}  // namespace qoril::app
