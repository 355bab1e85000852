// What the window keeps from one start to the next: the output encoding,
// the text style, its place on the screen, the splitter's place and the
// folders its file dialogs opened last. They are stored with QSettings
// under the organisation "qoril" and the application "qoril-html2txt"
// (~/.config/qoril/qoril-html2txt.conf on Linux), each under its own key;
// the keys and the form of their values are those earlier versions stored,
// so that a user's settings carry over. A value missing, of another type or
// unknown reads as the setting's default.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSettings>
#include <QString>

#include <optional>

#include "decode/encoding_label.h"
#include "sources/chain.h"
#include "sources/text_encoding.h"

namespace qoril::app {

// Where the settings are stored.
inline constexpr char kSettingsOrganisation[] = "qoril";
inline constexpr char kSettingsApplication[] = "qoril-html2txt";

// The keys. The output encoding as "gbk", "utf-8" or "gb18030"; the text
// style as "rules", "readable" or "main".
inline constexpr char kOutputEncodingKey[] = "outputEncoding";
inline constexpr char kTextStyleKey[] = "textStyle";
// The source encoding as the Encoding Standard names it ("Big5",
// "windows-1252"); "auto", or none, lets each page decide.
inline constexpr char kInputEncodingKey[] = "inputEncoding";
// The window's place (its normal geometry, a QRect) and whether it was
// maximised.
inline constexpr char kWindowGeometryKey[] = "windowGeometry";
inline constexpr char kWindowMaximizedKey[] = "windowMaximized";
// The splitter's place between the list and the tabs (QSplitter's state).
inline constexpr char kSplitterStateKey[] = "listSplitter";
// The folders the file dialogs open in: the folder of the files picked
// last, and the output folder chosen last.
inline constexpr char kLastImportFolderKey[] = "lastImportFolder";
inline constexpr char kLastOutputFolderKey[] = "lastOutputFolder";

// The window's settings, read and written on the window's thread. What a
// setter writes, every Settings object reads from then on; QSettings writes
// it to disk soon after.
class Settings {
  public:
    Settings();

    // GBK when none was chosen or the stored name is unknown.
    sources::TextEncoding OutputEncoding() const;
    void SetOutputEncoding(sources::TextEncoding encoding);

    // Nothing (each page decides) when none was chosen or the stored name
    // is no label of the Encoding Standard.
    std::optional<decode::Encoding> InputEncoding() const;
    void SetInputEncoding(std::optional<decode::Encoding> encoding);

    // The rules when none was chosen or the stored name is unknown.
    sources::TextStyle TextStyle() const;
    void SetTextStyle(sources::TextStyle style);

    // The window's normal geometry when it was last closed; an invalid
    // rectangle when none is kept.
    QRect WindowGeometry() const;
    // Whether it was maximised then; false when none is kept.
    bool WindowMaximized() const;
    void SetWindowPlace(const QRect& normalGeometry, bool maximized);

    // The splitter's state as QSplitter::saveState gives it; empty when
    // none is kept.
    QByteArray SplitterState() const;
    void SetSplitterState(const QByteArray& state);

    // The folders the file dialogs open in; empty when none is kept.
    QString LastImportFolder() const;
    void SetLastImportFolder(const QString& folder);
    QString LastOutputFolder() const;
    void SetLastOutputFolder(const QString& folder);

  private:
    QSettings store_;
};

}  // namespace qoril::app
