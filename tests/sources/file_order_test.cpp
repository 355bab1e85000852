// The order local files are listed in, by the window and by the command
// line's --sort=natural: as a file manager shows them, chapter numbers in
// digits and in Chinese numerals by value.
#include "sources/file_order.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The names sorted as paths in two folders, from the order given and from
// its reverse: the order never depends on the order given.
Names Sorted(const Names& given) {
    Names orders[2] = {given, Names(given.rbegin(), given.rend())};
    for (Names& order : orders) {
        for (std::string& name : order)
            name = "/some/folder/" + name;
        qoril::sources::SortLikeFileManager(order);
        for (std::string& path : order)
            path.erase(0, std::string("/some/folder/").size());
    }
    EXPECT_EQ(orders[0], orders[1]);
    return orders[0];
}

TEST(FileOrderTest, NumbersByValueLettersInAnyCase) {
    // The C locale is read as English, as a file manager would.
    ::setenv("LC_ALL", "C", 1);
    const struct {
        const char* what;
        Names given;
        Names sorted;
    } cases[] = {
        {"numbers by value",
         {"APIchunk10.html", "APIchunk2.html", "APIchunk1.html"},
         {"APIchunk1.html", "APIchunk2.html", "APIchunk10.html"}},
        {"chapters in digits",
         {"第10章.html", "第11章.html", "第12章.html", "第1章.html", "第2章.html"},
         {"第1章.html", "第2章.html", "第10章.html", "第11章.html", "第12章.html"}},
        {"chapters in Chinese numerals",
         {"第十二章 归途.html", "第二章.html", "第一百零一章.html", "第一章.html", "第二十章.html",
          "第十章.html", "第三章.html", "第九十九章.html", "第一〇五章.html", "第七章.html"},
         {"第一章.html", "第二章.html", "第三章.html", "第七章.html", "第十章.html",
          "第十二章 归途.html", "第二十章.html", "第九十九章.html", "第一百零一章.html",
          "第一〇五章.html"}},
        {"numerals and digits together",
         {"第3章.html", "第二章.html", "第一章.html", "第一万二千章.html", "第11999章.html"},
         {"第一章.html", "第二章.html", "第3章.html", "第11999章.html", "第一万二千章.html"}},
        {"volumes, then chapters",
         {"第二卷 第一章.html", "第一卷 第十章.html", "第一卷 第二章.html"},
         {"第一卷 第二章.html", "第一卷 第十章.html", "第二卷 第一章.html"}},
        {"numerals elsewhere are words", {"卷二.html", "卷十.html"}, {"卷二.html", "卷十.html"}},
        {"case ignored", {"c.HTML", "b.html", "A.html"}, {"A.html", "b.html", "c.HTML"}},
        {"names alike but for case, by their bytes", {"a.html", "A.html"}, {"A.html", "a.html"}},
        {"a name that is not UTF-8", {"b\xff.html", "a\xfe.html"}, {"a\xfe.html", "b\xff.html"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sorted(c.given), c.sorted) << c.what;
    ::unsetenv("LC_ALL");
}

// Names are compared, not their folders: a chapter in another folder takes
// its place among the rest.
TEST(FileOrderTest, FoldersDoNotOrderTheFiles) {
    std::vector<std::string> paths = {"/b/第2章.html", "/a/第10章.html", "/c/第1章.html"};
    qoril::sources::SortLikeFileManager(paths);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/c/第1章.html", "/b/第2章.html", "/a/第10章.html"}));
}

}  // namespace
