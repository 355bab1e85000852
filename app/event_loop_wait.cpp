#include "event_loop_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace qoril::app {

namespace {

// Notes the time of every input event of the application.
class InputWatch : public QObject {
  public:
    explicit InputWatch(wait::WorkerWait::Clock::time_point* lastInput) : lastInput_(lastInput) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsInputEvent(event->type())) *lastInput_ = wait::WorkerWait::Clock::now();
        return QObject::eventFilter(watched, event);
    }

  private:
    wait::WorkerWait::Clock::time_point* lastInput_;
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

bool EventLoopWait::WaitUntil(wait::WorkerDone& done, Clock::time_point deadline) {
    if (done.IsSignalled() || cancelled_) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Input only notes its time; the quiet-spell loop of WorkerWait::Wait
    // reads it, with the worker's last byte, when the timer runs out, and
    // waits again for the rest of the spell. So neither the worker nor the
    // input ever has to reach the timer.
    InputWatch watch(&lastInput_);
    QCoreApplication::instance()->installEventFilter(&watch);
    // The worker's thread only posts; the loop quits on its own thread. The
    // callback is cleared before the loop goes away, and a posted call dies
    // with its loop.
    QEventLoop* target = &loop;
    done.OnSignal([target] {
        QMetaObject::invokeMethod(
            target, [target] { target->quit(); }, Qt::QueuedConnection);
    });
    timer.start(std::max(std::chrono::milliseconds(0),
                         std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())));
    // A handler run from here may start a request of its own; this loop
    // goes on only after that inner wait has returned.
    loops_.append(&loop);
    while (!done.IsSignalled() && !timedOut && !cancelled_)
        loop.exec();
    loops_.removeOne(&loop);
    done.ClearCallback();
    QCoreApplication::instance()->removeEventFilter(&watch);
    return !timedOut || done.IsSignalled();
}

}  // namespace qoril::app
