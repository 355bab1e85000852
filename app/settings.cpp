/*
 * Translates the window's choices to and from the values QSettings keeps, and each getter falls
 * back to a default when the value is missing or not recognised. Every Settings object opens its
 * own QSettings on the same organisation and application, so short-lived instances made in
 * different places of the window share what was written. Encodings and styles are stored as
 * lowercase names, the window place as a QRect and a bool, and the splitter state as raw bytes.
 */
#include "settings.h"

namespace qoril::app {

namespace {

// The key constants are plain ASCII, so the Latin-1 conversion leaves them unchanged.
QString Key(const char* key) {
    return QLatin1String(key);
}

// How an encoding is stored.
QString EncodingName(sources::TextEncoding encoding) {
    // kGbk breaks to the shared return below, and so does any value outside the listed
    // enumerators. Every input therefore gives one of the three names that OutputEncoding reads
    // back.
    switch (encoding) {
        case sources::TextEncoding::kUtf8:
            return QStringLiteral("utf-8");
        case sources::TextEncoding::kGb18030:
            return QStringLiteral("gb18030");
        case sources::TextEncoding::kGbk:
            break;
    }
    return QStringLiteral("gbk");
}

}  // namespace

Settings::Settings()
    : store_(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication)) {}

sources::TextEncoding Settings::OutputEncoding() const {
    // A missing key reads as an empty string, which matches neither name and falls to GBK. The
    // match is exact, so "UTF-8" in capitals also reads as GBK.
    const QString name = store_.value(Key(kOutputEncodingKey)).toString();
    if (name == QStringLiteral("utf-8")) return sources::TextEncoding::kUtf8;
    if (name == QStringLiteral("gb18030")) return sources::TextEncoding::kGb18030;
    return sources::TextEncoding::kGbk;
}

void Settings::SetOutputEncoding(sources::TextEncoding encoding) {
    store_.setValue(Key(kOutputEncodingKey), EncodingName(encoding));
}

std::optional<decode::Encoding> Settings::InputEncoding() const {
    // Whatever the label lookup finds is returned, except replacement. A missing key passes an
    // empty view to the lookup.
    const QByteArray name = store_.value(Key(kInputEncodingKey)).toString().toUtf8();
    const std::optional<decode::Encoding> encoding =
        decode::EncodingForLabel(std::string_view(name.constData(), name.size()));
    // "replacement" is no encoding a page is in.
    if (encoding == decode::Encoding::kReplacement) return std::nullopt;
    return encoding;
}

void Settings::SetInputEncoding(std::optional<decode::Encoding> encoding) {
    // A concrete encoding is stored under its own name, so InputEncoding can read it back through
    // the label lookup.
    const std::string_view name = encoding ? decode::EncodingName(*encoding) : "auto";
    store_.setValue(Key(kInputEncodingKey),
                    QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

sources::TextStyle Settings::TextStyle() const {
    const QString name = store_.value(Key(kTextStyleKey)).toString();
    if (name == QStringLiteral("readable")) return sources::TextStyle::kReadable;
    if (name == QStringLiteral("main")) return sources::TextStyle::kMain;
    return sources::TextStyle::kRules;
}

void Settings::SetTextStyle(sources::TextStyle style) {
    // Starts at "rules", so any style other than the two tested below is stored as the default.
    QString name = QStringLiteral("rules");
    if (style == sources::TextStyle::kReadable) name = QStringLiteral("readable");
    if (style == sources::TextStyle::kMain) name = QStringLiteral("main");
    store_.setValue(Key(kTextStyleKey), name);
}

QRect Settings::WindowGeometry() const {
    // toRect on a missing key gives a null QRect, and isValid() is false for it. PlaceOnScreen
    // then centres the window instead.
    return store_.value(Key(kWindowGeometryKey)).toRect();
}

bool Settings::WindowMaximized() const {
    return store_.value(Key(kWindowMaximizedKey)).toBool();
}

void Settings::SetWindowPlace(const QRect& normalGeometry, bool maximized) {
    // The window passes its normal geometry, so a maximised window still records the size it
    // restores to. The flag is written beside it.
    store_.setValue(Key(kWindowGeometryKey), normalGeometry);
    store_.setValue(Key(kWindowMaximizedKey), maximized);
}

QByteArray Settings::SplitterState() const {
    return store_.value(Key(kSplitterStateKey)).toByteArray();
}

void Settings::SetSplitterState(const QByteArray& state) {
    store_.setValue(Key(kSplitterStateKey), state);
}

QString Settings::LastImportFolder() const {
    return store_.value(Key(kLastImportFolderKey)).toString();
}

void Settings::SetLastImportFolder(const QString& folder) {
    store_.setValue(Key(kLastImportFolderKey), folder);
}

QString Settings::LastOutputFolder() const {
    return store_.value(Key(kLastOutputFolderKey)).toString();
}

void Settings::SetLastOutputFolder(const QString& folder) {
    store_.setValue(Key(kLastOutputFolderKey), folder);
}

}  // namespace qoril::app
