// The window's place on the screen: where it opens the first time, and
// where it was left, kept in the settings from one start to the next and
// fitted into the screen as it is today.
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QWindow>
#include <algorithm>

#include "main_window.h"
#include "settings.h"

namespace qoril::app {

QRect PlaceWindow(QSize wanted, QSize minimum, const QRect& available) {
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    // A window larger than the screen keeps its title bar on it.
    if (frame.left() < available.left()) frame.moveLeft(available.left());
    if (frame.top() < available.top()) frame.moveTop(available.top());
    return frame;
}

QRect FitWindowPlace(const QRect& saved, QSize minimum, const QMargins& frame,
                     const QRect& available) {
    const QSize margins(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect placed = saved.marginsAdded(frame);
    // The size first, so that the move below can bring all of it in.
    placed.setSize(placed.size().boundedTo(available.size()).expandedTo(minimum + margins));
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    // A window larger than the screen keeps its title bar on it.
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed.marginsRemoved(frame);
}

void MainWindow::PlaceOnScreen() {
    const int menuHeight = menuBar()->sizeHint().height();
    const QSize client(kClientWidth, kClientHeight + menuHeight);
    setMinimumSize(kMinClientWidth, kMinClientHeight + menuHeight);
    resize(client);
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return;
    // The frame is not known before the window shows: a usual title bar and
    // border are allowed for.
    const QMargins frame = windowHandle() != nullptr && !windowHandle()->frameMargins().isNull()
                               ? windowHandle()->frameMargins()
                               : QMargins(4, 30, 4, 4);
    const Settings settings;
    const QRect saved = settings.WindowGeometry();
    if (saved.isValid()) {
        // The screen under the start of the title bar, else under the
        // middle, else the primary one; the place is fitted into that
        // screen's free area as it is today (a screen, or its scale, may
        // have changed since), size first, then position.
        const QPoint titleBar(saved.left() + std::min(saved.width(), 200) / 2, saved.top() + 8);
        const QScreen* screen = QGuiApplication::screenAt(titleBar);
        if (screen == nullptr) screen = QGuiApplication::screenAt(saved.center());
        if (screen == nullptr) screen = primary;
        setGeometry(FitWindowPlace(saved, minimumSize(), frame, screen->availableGeometry()));
        if (settings.WindowMaximized()) {
            setWindowState(windowState() | Qt::WindowMaximized);
        }
        return;
    }
    const QScreen* screen = primary;
    const QSize margins(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect placed =
        PlaceWindow(client + margins, minimumSize() + margins, screen->availableGeometry());
    setGeometry(placed.marginsRemoved(frame));
}

void MainWindow::SaveWindowPlace() const {
    Settings settings;
    settings.SetWindowPlace(normalGeometry(), isMaximized());
    settings.SetSplitterState(splitter_->saveState());
}

}  // namespace qoril::app
