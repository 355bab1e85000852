#include "file_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "source.h"

namespace qoril::sources {

namespace {

// The value of a Chinese numeral character: 0-9 for digits, 10, 100,
// 1000 and 10000 for units, -1 for anything else. Common and financial
// forms alike.
int NumeralValue(char16_t c) {
    switch (c) {
        case u'〇':
        case u'零':
            return 0;
        case u'一':
        case u'壹':
            return 1;
        case u'二':
        case u'两':
        case u'贰':
            return 2;
        case u'三':
        case u'叁':
            return 3;
        case u'四':
        case u'肆':
            return 4;
        case u'五':
        case u'伍':
            return 5;
        case u'六':
        case u'陆':
            return 6;
        case u'七':
        case u'柒':
            return 7;
        case u'八':
        case u'捌':
            return 8;
        case u'九':
        case u'玖':
            return 9;
        case u'十':
        case u'拾':
            return 10;
        case u'百':
        case u'佰':
            return 100;
        case u'千':
        case u'仟':
            return 1000;
        case u'万':
            return 10000;
        default:
            return -1;
    }
}

// The number a run of Chinese numerals writes: with units as it is read
// ("十二" 12, "一百零五" 105, "一万二千" 12000), without them digit by digit
// ("一〇五" 105). Held at a billion.
std::uint64_t NumeralsValue(std::u16string_view run) {
    constexpr std::uint64_t kMost = 1'000'000'000;
    bool units = false;
    for (char16_t c : run)
        units = units || NumeralValue(c) >= 10;
    std::uint64_t total = 0;
    std::uint64_t section = 0;  // below ten thousand
    std::uint64_t digit = 0;
    for (char16_t c : run) {
        const int value = NumeralValue(c);
        if (!units) {
            total = std::min(total * 10 + static_cast<std::uint64_t>(value), kMost);
        } else if (value < 10) {
            digit = static_cast<std::uint64_t>(value);
        } else if (value < 10000) {
            // "十" on its own counts one ten.
            section += (digit == 0 ? 1 : digit) * static_cast<std::uint64_t>(value);
            digit = 0;
        } else {
            total = std::min((total + section + digit) * 10000, kMost);
            section = digit = 0;
        }
    }
    return std::min(total + section + digit, kMost);
}

// The name with each number written in Chinese numerals after "第" (the
// chapters, volumes and parts of a book) in ASCII digits, for comparing
// only: "第十二章" sorts as "第12章", after "第二章" and before "第二十章".
// Numerals elsewhere ("一天", "卷一") are words as often as numbers and
// stay as they are.
icu::UnicodeString ChapterNumbersAsDigits(const icu::UnicodeString& name) {
    const std::u16string_view text(name.getBuffer(), static_cast<std::size_t>(name.length()));
    icu::UnicodeString key;
    for (std::size_t i = 0; i < text.size();) {
        key.append(text[i]);
        if (text[i++] != u'第') continue;
        std::size_t end = i;
        while (end < text.size() && end - i < 16 && NumeralValue(text[end]) >= 0)
            ++end;
        if (end == i) continue;
        key.append(
            icu::UnicodeString::fromUTF8(std::to_string(NumeralsValue(text.substr(i, end - i)))));
        i = end;
    }
    return key;
}

// The locale names collate by, as the C library would pick it for
// LC_COLLATE: "zh_CN.UTF-8" gives "zh_CN". The C and POSIX locales, and
// none at all, give English: ICU reads C as a code-point order, numbers and
// case included, which no file manager shows.
icu::Locale CollationLocale() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") name = "en_US";
    return icu::Locale(name.c_str());
}

}  // namespace

void SortLikeFileManager(std::vector<std::string>& paths) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(CollationLocale(), status));
    if (U_FAILURE(status) || !collator) {
        // No collation data: the byte order of the paths at least never
        // depends on the order given.
        std::sort(paths.begin(), paths.end());
        return;
    }
    // Numbers by value; letters in any case (secondary strength tells
    // accents apart but not case).
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setStrength(icu::Collator::SECONDARY);
    // Each name is keyed once, not at every comparison.
    struct Keyed {
        std::string key;  // the collation key's bytes
        std::string path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (std::string& path : paths) {
        const std::string_view name = FileNameOf(path);
        const icu::UnicodeString text = ChapterNumbersAsDigits(icu::UnicodeString::fromUTF8(
            icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size()))));
        std::string key(64, '\0');
        for (;;) {
            const std::int32_t size =
                collator->getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()),
                                     static_cast<std::int32_t>(key.size()));
            if (static_cast<std::size_t>(size) <= key.size()) {
                key.resize(static_cast<std::size_t>(size));
                break;
            }
            key.resize(static_cast<std::size_t>(size));
        }
        keyed.push_back({std::move(key), std::move(path)});
    }
    // std::string compares its bytes as unsigned char, as sort keys want.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.path < b.path;
    });
    paths.clear();
    for (Keyed& entry : keyed)
        paths.push_back(std::move(entry.path));
}

}  // namespace qoril::sources
