// The list's own commands and keys: Delete, Ctrl+Up and Ctrl+Down on the
// selected entries, Enter to preview, and "清空列表".
#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>

#include "commands/list_edit.h"
#include "main_window.h"

namespace qoril::app {

std::vector<int> MainWindow::ChosenRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : 选择列表框1_->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    if (rows.empty() && 选择列表框1_->currentRow() >= 0) rows.push_back(选择列表框1_->currentRow());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MainWindow::RemoveSelectedEntries() {
    const std::vector<int> rows = ChosenRows();
    if (rows.empty()) return;
    const int before = 选择列表框1_->count();
    sources::RemoveSourceEntries(*host_, rows);
    // The entry after the first one removed becomes current and selected,
    // so that Delete held down goes on down the list.
    const int count = 选择列表框1_->count();
    if (count > 0 && count < before) {
        选择列表框1_->setCurrentRow(std::min(rows.front(), count - 1),
                                    QItemSelectionModel::ClearAndSelect);
    }
}

void MainWindow::MoveSelectedEntries(int step) {
    sources::StepSourceEntries(*host_, ChosenRows(), step);
    if (QListWidgetItem* current = 选择列表框1_->currentItem()) 选择列表框1_->scrollToItem(current);
}

void MainWindow::ClearList() {
    if (!sources::ClearSourceList(*host_)) return;
    // What the link imports found, and the entry previewed, went with the
    // list.
    mainBlockLinks_ = {};
    previewedLocation_.clear();
}

bool MainWindow::HandleListKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers != Qt::NoModifier) return false;
            OnPreview();
            return true;
        case Qt::Key_Delete:
            if (modifiers != Qt::NoModifier) return false;
            RemoveSelectedEntries();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (modifiers != Qt::ControlModifier) return false;
            MoveSelectedEntries(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        default:
            return false;
    }
}

}  // namespace qoril::app
