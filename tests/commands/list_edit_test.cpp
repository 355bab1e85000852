// The list's own commands over a front without a window: the orders a
// move, a step and a removal make, adding without repeats, and emptying
// after a question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/list_edit.h"
#include "support/test_front.h"

namespace {

using qoril::sources::Source;
using qoril::sources::SourceKind;
using qoril::sources::SourceList;
using qoril::testing::TestFront;

// Show writes each row followed by a space, so a failing case prints {0, 2, 1} as "0 2 1 " after
// "got" and after "wanted".
std::string Show(const std::vector<int>& order) {
    std::string text;
    for (int row : order)
        text += std::to_string(row) + " ";
    return text;
}

// The front's entries: "l:" for a local file, "w:" for a web entry, then
// the location, "*" when ticked.
std::vector<std::string> Listed(const TestFront& front) {
    std::vector<std::string> listed;
    for (int i = 0; i < front.ItemCount(); ++i) {
        // The same row indexes Sources() and ItemTicked(), so each label joins an entry's kind and
        // location with that entry's own tick.
        const Source& source = front.Sources()[static_cast<std::size_t>(i)];
        listed.push_back((source.IsWeb() ? "w:" : "l:") + source.location +
                         (front.ItemTicked(i) ? "*" : ""));
    }
    return listed;
}

// Each wanted vector lists the old rows in their new order; for example, "one up" steps row 2 of
// four by -1, so rows 1 and 2 swap and the result is 0 2 1 3.
TEST(ListOrders, StepMoveAndRemoveGiveTheseOrders) {
    enum Kind { kStep, kMove, kRemove };
    const struct {
        const char* what;
        Kind kind;
        int count;
        std::vector<int> rows;
        // Removal cases set this to 0 because OrderAfterRemoval takes only the count and the rows.
        int by;  // the step, or the row moved before
        std::vector<int> wanted;
    } cases[] = {
        {"one up", kStep, 4, {2}, -1, {0, 2, 1, 3}},
        {"one down", kStep, 4, {1}, 1, {0, 2, 1, 3}},
        {"top stays up", kStep, 3, {0}, -1, {0, 1, 2}},
        {"bottom stays down", kStep, 3, {2}, 1, {0, 1, 2}},
        {"block at top holds", kStep, 4, {0, 1, 3}, -1, {0, 1, 3, 2}},
        {"block at bottom holds", kStep, 4, {0, 2, 3}, 1, {1, 0, 2, 3}},
        {"apart, up", kStep, 5, {1, 3}, -1, {1, 0, 3, 2, 4}},
        {"unsorted, repeated, past the end", kStep, 3, {2, 9, 2, -1}, -1, {0, 2, 1}},
        {"move to the top", kMove, 4, {2, 3}, 0, {2, 3, 0, 1}},
        {"move to the end", kMove, 4, {0, 2}, 4, {1, 3, 0, 2}},
        {"move past the end", kMove, 3, {0}, 99, {1, 2, 0}},
        {"move onto itself", kMove, 4, {1, 2}, 2, {0, 1, 2, 3}},
        {"move into the middle", kMove, 5, {0, 4}, 2, {1, 0, 4, 2, 3}},
        {"remove some", kRemove, 4, {3, 1}, 0, {0, 2}},
        {"remove all", kRemove, 2, {0, 1}, 0, {}},
        {"remove none", kRemove, 2, {5}, 0, {0, 1}},
    };
    // EXPECT_EQ rather than ASSERT lets every case run and report, even after one fails.
    for (const auto& c : cases) {
        const std::vector<int> got =
            c.kind == kStep   ? qoril::sources::OrderAfterStep(c.count, c.rows, c.by)
            : c.kind == kMove ? qoril::sources::OrderAfterMove(c.count, c.rows, c.by)
                              : qoril::sources::OrderAfterRemoval(c.count, c.rows);
        EXPECT_EQ(got, c.wanted) << c.what << ": got " << Show(got) << "wanted " << Show(c.wanted);
    }
}

// Entries listed already stay as they are; new ones come after them, once
// each; a page asked for keeps its tick when an earlier page linked it.
TEST(AddSources, AddsOnlyWhatIsNotListed) {
    TestFront front;
    front.SetList({{SourceKind::kLocalFile, "/book/1.html"}, {SourceKind::kWebPage, "http://a/"}});
    front.SetItemTicked(1, false);
    const int added = qoril::sources::AddSources(front,
                                                 {{SourceKind::kWebLink, "http://a/"},
                                                  {SourceKind::kWebLink, "http://a/2"},
                                                  {SourceKind::kLocalFile, "/book/1.html"},
                                                  {SourceKind::kWebPage, "http://a/2"},
                                                  {SourceKind::kLocalFile, "/book/3.html"}},
                                                 {"a", "two", "1", "page two", "3"},
                                                 {true, false, true, true, true});
    EXPECT_EQ(added, 2);
    EXPECT_EQ(Listed(front), (std::vector<std::string>{"l:/book/1.html*", "w:http://a/",
                                                       "w:http://a/2*", "l:/book/3.html*"}));
    EXPECT_EQ(front.ItemText(2), "two");
    // Adding an entry that is already listed returns 0 and leaves the count at four.
    EXPECT_EQ(qoril::sources::AddSources(front, {{SourceKind::kLocalFile, "/book/3.html"}}, {"3"},
                                         {true}),
              0);
    EXPECT_EQ(front.ItemCount(), 4);
}

TEST(ListCommands, ClearAsksAndEmptiesOnlyOnYes) {
    TestFront front;
    front.SetList({{SourceKind::kLocalFile, "/a.html"}, {SourceKind::kLocalFile, "/b.html"}});
    // With confirm false the question is answered no, so the call returns false and leaves both
    // the entries and the html untouched.
    front.confirm = false;
    EXPECT_FALSE(qoril::sources::ClearSourceList(front));
    EXPECT_EQ(front.ItemCount(), 2);
    EXPECT_EQ(front.html, "old");
    front.confirm = true;
    EXPECT_TRUE(qoril::sources::ClearSourceList(front));
    EXPECT_EQ(front.ItemCount(), 0);
    EXPECT_EQ(front.html, "");
    // Both calls asked the same question, carrying the count of 2 entries; the declined call's
    // question is recorded too.
    EXPECT_EQ(front.questions, (std::vector<std::string>(2, "确定要清空列表中的 2 项吗？")));
    // An empty list asks nothing.
    EXPECT_FALSE(qoril::sources::ClearSourceList(front));
    // The count is still 2, which proves the call on the emptied list asked nothing.
    EXPECT_EQ(front.questions.size(), 2u);
}

// While a run or an import reads the list by row, nothing moves or goes.
TEST(ListCommands, BusyFrontKeepsItsList) {
    TestFront front;
    front.SetList({{SourceKind::kLocalFile, "/a.html"}, {SourceKind::kLocalFile, "/b.html"}});
    front.confirm = true;
    // While the front is busy, none of the four commands changes the list, and Clear returns false
    // without asking, even with confirm true.
    front.SetBusy(true);
    qoril::sources::StepSourceEntries(front, {1}, -1);
    qoril::sources::MoveSourceEntries(front, {0}, 2);
    qoril::sources::RemoveSourceEntries(front, {0});
    EXPECT_FALSE(qoril::sources::ClearSourceList(front));
    EXPECT_EQ(Listed(front), (std::vector<std::string>{"l:/a.html*", "l:/b.html*"}));
    EXPECT_TRUE(front.questions.empty());
    front.SetBusy(false);
    // Once the front is no longer busy, the same step moves row 1 up; the ticks travel with their
    // entries.
    qoril::sources::StepSourceEntries(front, {1}, -1);
    EXPECT_EQ(Listed(front), (std::vector<std::string>{"l:/b.html*", "l:/a.html*"}));
}

}  // namespace
