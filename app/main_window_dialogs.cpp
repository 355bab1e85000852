// The window's own dialogs: the open-file dialog, the folder browser, the
// text input box, the message boxes and the about box.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "application.h"
#include "main_window.h"
#include "settings.h"
#include "utf8_qstring.h"

namespace qoril::app {

namespace {

// A line break of a prompt is CR LF; a label wants LF alone.
QString PromptText(const std::string& text) {
    QString prompt = FromUtf8(text);
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return prompt;
}

// The file dialog's type, size and date columns in the window's language.
// The toolkit words them by the system's locale, and its Chinese
// translations lack the folder type; the window speaks Chinese whatever
// the system's language.
class WindowLanguageColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        const QLocale language;  // the window's: see ConfigureApplication
        switch (index.column()) {
            case 1:
                if (files->isDir(source)) break;
                return language.formattedDataSize(files->size(source));
            case 2:
                if (files->isDir(source)) return QStringLiteral("文件夹");
                break;
            case 3:
                return language.toString(files->lastModified(source), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Makes a file dialog show its columns in the window's language.
void SpeakTheWindowsLanguage(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setProxyModel(new WindowLanguageColumns(&dialog));
}

// A file dialog opens in `folder` (a kept one) when it still is a folder;
// otherwise where the toolkit opens it.
void OpenInKeptFolder(QFileDialog& dialog, const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
}

}  // namespace

std::vector<std::string> MainWindow::AskOpenFiles(const OpenFilesRequest& request) {
    QStringList patterns;
    for (const std::string& pattern : request.filterPatterns)
        patterns << FromUtf8(pattern);
    QFileDialog dialog(this, FromUtf8(request.title));
    SpeakTheWindowsLanguage(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The request's filter first, then every file: a page saved under
    // another name ends in anything.
    dialog.setNameFilters({FromUtf8(request.filterName) + QStringLiteral(" (") +
                               patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
                           QStringLiteral("所有文件 (*)")});
    OpenInKeptFolder(dialog, Settings().LastImportFolder());
    std::vector<std::string> paths;
    if (dialog.exec() != QDialog::Accepted) return paths;
    if (!dialog.selectedFiles().isEmpty()) {
        Settings().SetLastImportFolder(
            QFileInfo(dialog.selectedFiles().constFirst()).absolutePath());
    }
    for (const QString& file : dialog.selectedFiles()) {
        const QByteArray native = QFile::encodeName(file);
        paths.emplace_back(native.constData(), static_cast<std::size_t>(native.size()));
    }
    return paths;
}

std::string MainWindow::AskFolder(const std::string& title) {
    QFileDialog dialog(this, FromUtf8(title));
    SpeakTheWindowsLanguage(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    OpenInKeptFolder(dialog, Settings().LastOutputFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    Settings().SetLastOutputFolder(dialog.selectedFiles().constFirst());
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

// The run's closing box: its text, "重试失败项" when offered, "打开文件夹",
// then "确定" as the default. True when "重试失败项" was clicked; a click on
// "打开文件夹" opens the folder and closes the box as "确定" would.
bool MainWindow::ShowRunBox(const std::string& text, const std::string& title,
                            const std::string& folder, bool offerRetry) {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), PromptText(text), QMessageBox::NoButton,
                    this);
    QPushButton* retry =
        offerRetry ? box.addButton(QStringLiteral("重试失败项"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* open = box.addButton(QStringLiteral("打开文件夹"), QMessageBox::ActionRole);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    if (box.clickedButton() == open) OpenOutputFolder(folder);
    return retry != nullptr && box.clickedButton() == retry;
}

void MainWindow::OpenOutputFolder(const std::string& folder) {
    const QString path =
        QFile::decodeName(QByteArray(folder.data(), static_cast<qsizetype>(folder.size())));
    if (OpenAddress(QUrl::fromLocalFile(path))) return;
    // No file manager (a bare desktop, a server's session): the user still
    // learns where the files are.
    ShowMessage("找不到能打开文件夹的程序。文件夹位置：\r\n" + folder, "无法打开文件夹",
                sources::MessageIcon::kNone);
}

void MainWindow::ShowRunReport(const std::string& text, const std::string& title,
                               const std::string& folder) {
    ShowRunBox(text, title, folder, false);
}

bool MainWindow::AskRetryFailed(const std::string& text, const std::string& title,
                                const std::string& folder) {
    return ShowRunBox(text, title, folder, true);
}

bool MainWindow::AskConfirm(const std::string& question, const std::string& title) {
    QMessageBox box(QMessageBox::Question, FromUtf8(title), PromptText(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The question before the window goes, the same whatever way it was
// closed: "是" closes, "否" (the default, so Enter keeps the window) stays.
// The window's own box, whatever a front does with AskConfirm.
bool MainWindow::AskQuitWhileBusy() {
    return MainWindow::AskConfirm(
        converting_ ? "转换尚未完成，确定要退出吗？" : "导入尚未完成，确定要退出吗？",
        ToUtf8(windowTitle()));
}

bool MainWindow::AskQuitWithEntries(int count) {
    return MainWindow::AskConfirm("列表中有 " + std::to_string(count) + " 项，确定要退出吗？",
                                  ToUtf8(windowTitle()));
}

QString MainWindow::AboutText() {
    const QString home = QString::fromLatin1(kHomePage);
    return QStringLiteral(
               "<p><b>Qoril HTML转TXT</b></p>"
               "<p>版本：%1</p>"
               "<p>许可：%2</p>"
               "<p>主页：<a href=\"%3\">%3</a></p>")
        .arg(FromUtf8(ProgramVersion()), FromUtf8(kLicence), home);
}

void MainWindow::ShowAbout() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("关于 Qoril HTML转TXT"), AboutText(),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("关于"));
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(windowIcon().pixmap(48, 48));
    // The link goes where the banner's click goes: to OpenAddress.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this,
                [this](const QString& link) { OpenAddress(QUrl(link)); });
    }
    box.exec();
}

}  // namespace qoril::app
