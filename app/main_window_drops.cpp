// What is dropped on the window from another program: local files and
// folders, and web addresses (as a list of addresses or as text), taken on
// the source list and on the preview boxes alike.
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include "main_window.h"
#include "sources/links.h"
#include "utf8_qstring.h"

namespace qoril::app {

namespace {

struct DroppedSources {
    std::vector<std::string> paths;      // native, files and folders alike
    std::vector<std::string> addresses;  // http and https, UTF-8
    bool Empty() const { return paths.empty() && addresses.empty(); }
};

// Plain text longer than this is no list of addresses a user means to
// import (a page's whole text dragged by mistake): it is not read, so
// that a drag over the window stays quick.
constexpr qsizetype kLargestDroppedText = qsizetype{1} << 20;

bool IsWebScheme(const QString& scheme) {
    return scheme.compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
}

// What a drag carries that the window can import. A list of addresses
// (text/uri-list) is read first: its local files and its web addresses
// (as sent, escapes and all), the others (mailto:, ftp:) left out. Without
// one, plain text (up to kLargestDroppedText) is split as the link import
// splits typed addresses, and its pieces that are web or file addresses
// are taken: a dragged sentence imports nothing.
DroppedSources DroppedSourcesOf(const QMimeData* data) {
    DroppedSources dropped;
    if (data == nullptr) return dropped;
    auto take = [&dropped](const QUrl& url, const std::string& address) {
        if (url.isLocalFile()) {
            dropped.paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        } else if (IsWebScheme(url.scheme()) && !url.host().isEmpty()) {
            dropped.addresses.push_back(address);
        }
    };
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            take(url, ToUtf8(url.toString(QUrl::FullyEncoded)));
    } else if (data->hasText() && data->text().size() <= kLargestDroppedText) {
        for (const std::string& piece :
             sources::SplitAddresses(ToUtf8(data->text()), decode::TextForm::kUtf8))
            take(QUrl(FromUtf8(piece)), piece);
    }
    return dropped;
}

}  // namespace

bool MainWindow::FilterDrop(QObject* target, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    DroppedSources dropped;
    // A drag that starts in the program carries nothing to import.
    if (drag->source() == nullptr) dropped = DroppedSourcesOf(drag->mimeData());
    // What cannot be imported is refused on the list (which takes only its
    // own entries, moved before this filter sees them: the toolkit's own
    // drop would add a blank entry); a box decides for itself. While an
    // import or a run works, nothing more is taken.
    if (dropped.Empty() || host_->Busy() || host_->Closing()) {
        if (!dropped.Empty() || target == 选择列表框1_->viewport()) {
            drag->ignore();
            return true;
        }
        return false;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        QMetaObject::invokeMethod(
            this,
            [this, dropped = std::move(dropped)] {
                ImportDropped(dropped.paths, dropped.addresses);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void MainWindow::ImportDropped(const std::vector<std::string>& paths,
                               const std::vector<std::string>& addresses) {
    if (host_->Busy() || host_->Closing()) return;
    if (!paths.empty()) OpenLocalFiles(paths, true);
    if (!addresses.empty() && !host_->Closing()) {
        sources::ImportWebAddresses(*host_, addresses, encoding_, mainBlockLinks_);
    }
}

}  // namespace qoril::app
