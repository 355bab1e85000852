// The source list control: a list of ticked entries whose selected entries
// can be dragged to another place in the same list. The drag carries the
// rows and a mark of the list it left, so that only a drop on that list
// moves them; what the move does to the entries is the commands' matter
// (sources::MoveSourceEntries), reached through the callback.
#pragma once

#include <QListWidget>
#include <functional>
#include <vector>

namespace qoril::app {

class SourceListWidget : public QListWidget {
  public:
    // The drag's format: the list's mark, a line break, then the dragged
    // rows in list order, separated by spaces.
    static constexpr char kRowsFormat[] = "application/x-qoril-list-rows";

    // Called with the dragged rows and the row they are dropped before (the
    // list's count: at the end).
    using MoveRows = std::function<void(const std::vector<int>& rows, int before)>;

    explicit SourceListWidget(QWidget* parent = nullptr);

    // From here on a drag of the list's own entries, dropped on it, calls
    // `move`. Call it after every other event filter of the viewport is in
    // place: this one then sees the list's own drags first and keeps them
    // from the others (a drop of files, which imports them).
    void TakeRowDrops(MoveRows move);

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    // The drag leaves the items where they are: the drop moves them.
    void startDrag(Qt::DropActions supportedActions) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QByteArray Mark() const;
    // The rows a drag from this list carries; none for any other drag.
    std::vector<int> DraggedRows(const QMimeData* data) const;
    // The row a drop at `position` (in the viewport) goes before.
    int DropRow(QPoint position) const;

    MoveRows move_;
};

}  // namespace qoril::app
