// Qt tests only: answers the modal dialog that a call is about to show.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qoril::testing {

// Runs `answer` on the next modal dialog once it shows. Set it up before
// the call that opens the dialog: that call blocks in the dialog's own
// event loop, where the timer looks for it every 10 ms.
inline void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(10);
}

// Answers every modal dialog that shows while it lives, with `answer`,
// which must close the dialog. For a call that may show no dialog at all,
// or more than one: unlike AnswerNextDialog, nothing is left waiting for a
// later call's dialog.
class AnswerDialogsWhile {
  public:
    explicit AnswerDialogsWhile(std::function<void(QWidget*)> answer) {
        QObject::connect(&poll_, &QTimer::timeout, [answer] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog != nullptr && dialog->isVisible()) answer(dialog);
        });
        poll_.start(10);
    }

  private:
    QTimer poll_;
};

}  // namespace qoril::testing
