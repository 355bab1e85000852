/*
 * Lets the list's own selected entries be dragged to another place in the same list, leaving the
 * move itself to a callback. mimeData packs the list's mark and the sorted rows into the drag.
 * startDrag runs that drag as a move only. Once TakeRowDrops has installed the viewport filter,
 * eventFilter reads the payload back through DraggedRows, which gives no rows for any other list's
 * mark. On a drop it calls move_ with those rows and DropRow's target. Drags carrying no rows of
 * this list pass on to other handlers.
 */
#include "source_list_widget.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>
#include <utility>

namespace qoril::app {

SourceListWidget::SourceListWidget(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setDefaultDropAction(Qt::MoveAction);
}

// Until this is called move_ is empty, and eventFilter hands every event to QListWidget unchanged.
void SourceListWidget::TakeRowDrops(MoveRows move) {
    move_ = std::move(move);
    viewport()->setAcceptDrops(true);
    viewport()->installEventFilter(this);
}

QStringList SourceListWidget::mimeTypes() const {
    return {QString::fromLatin1(kRowsFormat)};
}

// The mark is the process id and this object's address in hex: pid 4120 and address 0x5a0 give
// "4120/5a0".
QByteArray SourceListWidget::Mark() const {
    // This list of this process: a drag to another window of the program,
    // or another program, is not taken as a move.
    return QByteArray::number(QCoreApplication::applicationPid()) + '/' +
           QByteArray::number(reinterpret_cast<quintptr>(this), 16);
}

// Sorting puts the rows in list order whatever order they were selected in: rows 5 and 2 give the
// payload "mark\n2 5".
QMimeData* SourceListWidget::mimeData(const QList<QListWidgetItem*>& items) const {
    std::vector<int> rows;
    for (const QListWidgetItem* item : items)
        rows.push_back(row(item));
    std::sort(rows.begin(), rows.end());
    QByteArray payload = Mark() + '\n';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) payload += ' ';
        payload += QByteArray::number(rows[i]);
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsFormat), payload);
    return data;
}

// Nothing is removed here and the result of exec is not used; only the drop's callback changes the
// list.
void SourceListWidget::startDrag(Qt::DropActions) {
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// A payload without a line break, or with another mark, gives no rows. Words that are not numbers
// or fall outside 0..count()-1 are skipped, and duplicates are kept.
std::vector<int> SourceListWidget::DraggedRows(const QMimeData* data) const {
    std::vector<int> rows;
    if (data == nullptr) return rows;
    const QByteArray payload = data->data(QString::fromLatin1(kRowsFormat));
    const qsizetype split = payload.indexOf('\n');
    if (split < 0 || payload.left(split) != Mark()) return rows;
    for (const QByteArray& word : payload.mid(split + 1).split(' ')) {
        bool ok = false;
        const int number = word.toInt(&ok);
        if (ok && number >= 0 && number < count()) rows.push_back(number);
    }
    return rows;
}

// Example: with row 3's rectangle centred at y=50, a drop at y=40 gives 3 and one at y=60 gives 4.
// A drop below the last entry hits no index and gives count().
int SourceListWidget::DropRow(QPoint position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return count();
    // On the upper half of an entry it goes before it, on the lower half
    // after it.
    return position.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
}

// DragEnter and DragMove are accepted as well as Drop, so the cursor shows a move. Returning true
// keeps the event from later filters and from the list's own drop handling.
bool SourceListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport() || !move_) return QListWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<int> rows = DraggedRows(drop->mimeData());
            // A drag that is not this list's own is left to the other filters, such as a drop of
            // files.
            if (rows.empty()) return false;
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
            if (event->type() == QEvent::Drop) move_(rows, DropRow(drop->position().toPoint()));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qoril::app
