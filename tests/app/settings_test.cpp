// The window's settings against the stored form earlier versions wrote:
// each key read from what they stored, and written as they would have, so
// that a user's settings carry over in both directions. The keys and values
// are spelled out here, not taken from settings.h, so that a renamed key
// fails.
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <functional>

#include "settings.h"
#include "support/test_home.h"

using qoril::app::Settings;
using qoril::sources::TextEncoding;
using qoril::sources::TextStyle;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// Opens the same organisation and application store the program uses; each call makes a fresh
// QSettings, so the tests read and write what is really stored under Qt's test-mode paths.
QSettings Stored() {
    return QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
}

// Turns the enum into an int, so that typed reads can sit in one QVariant column beside
// rectangles, byte arrays and strings, and compare by value.
QVariant Encoding(TextEncoding encoding) {
    return static_cast<int>(encoding);
}

QVariant Style(TextStyle style) {
    return static_cast<int>(style);
}

// Not a default rectangle, so a read that falls back to an empty QRect cannot pass for it.
const QRect kPlace(12, 34, 700, 500);
// The length is given because the bytes hold a zero, at which the pointer-only constructor would
// stop: 4 raw bytes plus the 8 letters make 12, and the zero and 0xff bytes check that binary data
// comes back whole.
const QByteArray kSplitter("\x00\xff\x00\x01splitter", 12);
// Non-ASCII characters and a space, so a path must come back unchanged through storage.
const QString kFolder = QStringLiteral("/tmp/网页 存档");

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts from an empty store, so no key from an earlier test decides a default.
    void init() { Stored().clear(); }
    // Leaves the test store empty for whatever runs after this program.
    void cleanupTestCase() { Stored().clear(); }

    // What is stored under a key, or nothing (an invalid value), reads as
    // the typed value; unknown values and nothing read as the default.
    void storedValuesAreRead() {
        using Read = std::function<QVariant(const Settings&)>;
        // Each reader wraps one getter in a QVariant, so a single table can hold getters of
        // different return types.
        const Read encoding = [](const Settings& s) { return Encoding(s.OutputEncoding()); };
        const Read style = [](const Settings& s) { return Style(s.TextStyle()); };
        const Read geometry = [](const Settings& s) { return QVariant(s.WindowGeometry()); };
        const Read maximized = [](const Settings& s) { return QVariant(s.WindowMaximized()); };
        const Read splitter = [](const Settings& s) { return QVariant(s.SplitterState()); };
        const Read importFolder = [](const Settings& s) { return QVariant(s.LastImportFolder()); };
        const Read outputFolder = [](const Settings& s) { return QVariant(s.LastOutputFolder()); };
        const struct {
            const char* key;
            QVariant stored;
            // A reference to one of the named readers above; they are declared before the table in
            // the same scope, so they outlive it.
            const Read& read;
            QVariant wanted;
        } cases[] = {
            {"outputEncoding", QStringLiteral("gbk"), encoding, Encoding(TextEncoding::kGbk)},
            {"outputEncoding", QStringLiteral("utf-8"), encoding, Encoding(TextEncoding::kUtf8)},
            {"outputEncoding", QStringLiteral("gb18030"), encoding,
             Encoding(TextEncoding::kGb18030)},
            {"outputEncoding", QStringLiteral("latin9"), encoding, Encoding(TextEncoding::kGbk)},
            {"outputEncoding", {}, encoding, Encoding(TextEncoding::kGbk)},
            {"textStyle", QStringLiteral("readable"), style, Style(TextStyle::kReadable)},
            {"textStyle", QStringLiteral("main"), style, Style(TextStyle::kMain)},
            {"textStyle", QStringLiteral("rules"), style, Style(TextStyle::kRules)},
            {"textStyle", QStringLiteral("fancy"), style, Style(TextStyle::kRules)},
            {"textStyle", {}, style, Style(TextStyle::kRules)},
            {"windowGeometry", kPlace, geometry, kPlace},
            {"windowGeometry", {}, geometry, QRect()},
            {"windowMaximized", true, maximized, true},
            {"windowMaximized", {}, maximized, false},
            {"listSplitter", kSplitter, splitter, kSplitter},
            {"listSplitter", {}, splitter, QByteArray()},
            {"lastImportFolder", kFolder, importFolder, kFolder},
            {"lastImportFolder", {}, importFolder, QString()},
            {"lastOutputFolder", kFolder, outputFolder, kFolder},
            {"lastOutputFolder", {}, outputFolder, QString()},
        };
        // Rows share keys, so the store is cleared before each one; a row left over, such as
        // "latin9", would otherwise stand under the key that a later nothing-stored row expects
        // absent.
        for (const auto& row : cases) {
            Stored().clear();
            // An invalid stored value means the key stays absent, which tests the default, for
            // example kGbk for an encoding.
            if (row.stored.isValid()) Stored().setValue(QLatin1String(row.key), row.stored);
            // A new Settings object per row reads from the store just as this row prepared it.
            const QVariant got = row.read(Settings());
            // The message names the key and both values, since a failure inside the loop would not
            // otherwise say which row failed.
            QVERIFY2(got == row.wanted,
                     qPrintable(QStringLiteral("key %1, stored %2: got %3, wanted %4")
                                    .arg(QLatin1String(row.key), row.stored.toString(),
                                         got.toString(), row.wanted.toString())));
        }
    }

    // Each setter stores under the key, and in the form, earlier versions
    // did.
    void valuesAreStoredAsBefore() {
        // Each row pairs a setter call with the key and the raw form expected in the store, for
        // example the string "gbk" and not the enum's number.
        const struct {
            std::function<void(Settings&)> write;
            const char* key;
            QVariant wanted;
        } cases[] = {
            {[](Settings& s) { s.SetOutputEncoding(TextEncoding::kGbk); }, "outputEncoding",
             QStringLiteral("gbk")},
            {[](Settings& s) { s.SetOutputEncoding(TextEncoding::kUtf8); }, "outputEncoding",
             QStringLiteral("utf-8")},
            {[](Settings& s) { s.SetOutputEncoding(TextEncoding::kGb18030); }, "outputEncoding",
             QStringLiteral("gb18030")},
            {[](Settings& s) { s.SetTextStyle(TextStyle::kRules); }, "textStyle",
             QStringLiteral("rules")},
            {[](Settings& s) { s.SetTextStyle(TextStyle::kReadable); }, "textStyle",
             QStringLiteral("readable")},
            {[](Settings& s) { s.SetTextStyle(TextStyle::kMain); }, "textStyle",
             QStringLiteral("main")},
            {[](Settings& s) { s.SetWindowPlace(kPlace, true); }, "windowGeometry", kPlace},
            {[](Settings& s) { s.SetWindowPlace(kPlace, true); }, "windowMaximized", true},
            {[](Settings& s) { s.SetWindowPlace(kPlace, false); }, "windowMaximized", false},
            {[](Settings& s) { s.SetSplitterState(kSplitter); }, "listSplitter", kSplitter},
            {[](Settings& s) { s.SetLastImportFolder(kFolder); }, "lastImportFolder", kFolder},
            {[](Settings& s) { s.SetLastOutputFolder(kFolder); }, "lastOutputFolder", kFolder},
        };
        for (const auto& row : cases) {
            Stored().clear();
            {
                Settings settings;
                row.write(settings);
            }
            // Read through a separate plain QSettings, so what is checked is the stored form that
            // earlier versions would find.
            const QVariant got = Stored().value(QLatin1String(row.key));
            QVERIFY2(got == row.wanted, qPrintable(QStringLiteral("key %1: got %2, wanted %3")
                                                       .arg(QLatin1String(row.key), got.toString(),
                                                            row.wanted.toString())));
        }
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
