// The window's wait for an HTTP worker: a nested event loop, so the window
// goes on handling its events (clicks, ticks, even another command) while a
// page downloads. The time-out is a quiet spell (see wait/worker_wait.h):
// every input event to the application and every byte from the server
// starts it afresh, and it expires only after that many seconds without the
// worker ending, without input and without a byte.
#pragma once

#include <QList>
#include <QObject>

#include "wait/worker_wait.h"

class QEventLoop;

namespace qoril::app {

class EventLoopWait : public QObject, public wait::WorkerWait {
    Q_OBJECT

  public:
    // Ends every wait in progress, as if its quiet spell had passed, and
    // makes every later one return at once: the window is going away.
    void Cancel();

  protected:
    bool WaitUntil(wait::WorkerDone& done, Clock::time_point deadline) override;
    Clock::time_point LastOwnActivity() const override { return lastInput_; }

  private:
    bool cancelled_ = false;
    Clock::time_point lastInput_;  // of the application, seen during a wait
    QList<QEventLoop*> loops_;     // the waits in progress, innermost last
};

// True for the events that count as activity in the window.
bool IsInputEvent(int eventType);

}  // namespace qoril::app
