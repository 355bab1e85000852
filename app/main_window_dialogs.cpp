// The window's own dialogs: the open-file dialog, the folder browser, the
// text input box and the message box.
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "main_window.h"

namespace qoril::app {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A line break of a prompt is CR LF; a label wants LF alone.
QString PromptText(const std::string& text) {
    QString prompt = FromUtf8(text);
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return prompt;
}

}  // namespace

std::vector<std::string> MainWindow::AskOpenFiles(const OpenFilesRequest& request) {
    QStringList patterns;
    for (const std::string& pattern : request.filterPatterns)
        patterns << FromUtf8(pattern);
    QFileDialog dialog(this, FromUtf8(request.title));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(FromUtf8(request.filterName) + QStringLiteral(" (") +
                         patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    std::vector<std::string> paths;
    if (dialog.exec() != QDialog::Accepted) return paths;
    for (const QString& file : dialog.selectedFiles()) {
        const QByteArray native = QFile::encodeName(file);
        paths.emplace_back(native.constData(), static_cast<std::size_t>(native.size()));
    }
    return paths;
}

std::string MainWindow::AskFolder(const std::string& title) {
    QFileDialog dialog(this, FromUtf8(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QByteArray native = QFile::encodeName(dialog.selectedFiles().constFirst());
    return std::string(native.constData(), static_cast<std::size_t>(native.size()));
}

std::optional<std::string> MainWindow::AskText(const std::string& prompt, const std::string& title,
                                               const std::string& initialText) {
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(FromUtf8(title));
    dialog.setLabelText(PromptText(prompt));
    dialog.setTextValue(FromUtf8(initialText));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ToUtf8(dialog.textValue());
}

void MainWindow::ShowMessage(const std::string& text, const std::string& title,
                             sources::MessageIcon icon) {
    QMessageBox box(
        icon == sources::MessageIcon::kError ? QMessageBox::Critical : QMessageBox::NoIcon,
        FromUtf8(title), PromptText(text), QMessageBox::Ok, this);
    box.exec();
}

}  // namespace qoril::app
