// The window's wait for an HTTP worker: a nested event loop, so the window
// goes on handling its events (clicks, ticks, even another command) while a
// page downloads. The time-out is a quiet spell: every input event to the
// application and every byte from the server starts it afresh, and it
// expires only after that many seconds without the worker ending, without
// input and without a byte.
#pragma once

#include <QList>
#include <QObject>

class QEventLoop;

#include "web/http_request.h"

namespace qoril::app {

class EventLoopWait : public QObject, public web::WorkerWait {
    Q_OBJECT

  public:
    bool Wait(web::WorkerDone& done, std::chrono::seconds quietSpell) override;

    // Ends every wait in progress, as if its quiet spell had passed, and
    // makes every later one return at once: the window is going away.
    void Cancel();

  private:
    bool cancelled_ = false;
    QList<QEventLoop*> loops_;  // the waits in progress, innermost last
};

// True for the events that count as activity in the window.
bool IsInputEvent(int eventType);

}  // namespace qoril::app
