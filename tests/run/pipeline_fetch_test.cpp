// The pipeline's fetches: a quiet spell that every byte from the server
// starts afresh, and faults that stay with their entry.
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "run/pipeline.h"
#include "sources/source.h"
#include "support/collected.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_home.h"

namespace {

using qoril::sources::Pipeline;
using qoril::sources::PipelineOptions;
using qoril::sources::SourceFault;
using qoril::sources::SourceKind;
using qoril::testing::RawServer;

// Cookies of these requests go to a home of the test's own.
const qoril::testing::TestHome kHome;

// A page that takes 2.4 s to arrive, a byte every 400 ms, comes whole
// through a 1 s time-out; a page that stops arriving still times out. Both
// are fetched at once, on worker threads.
TEST(PipelineFetchTest, APageStillArrivingIsNotCutByTheTimeOut) {
    RawServer server(qoril::testing::DrippingPage);
    PipelineOptions options;
    options.workers.threads = 2;
    options.workers.timeoutSeconds = 1;
    options.workers.retries = 0;  // a time-out would be tried again
    options.chain.convert = false;
    qoril::testing::CollectedTexts texts(2);
    options.output = texts.Maker();
    Pipeline pipeline(
        {{SourceKind::kWebPage, server.Url("/drip")}, {SourceKind::kWebPage, server.Url("/stops")}},
        options);
    pipeline.Prefetch(0, [](int) { return true; });
    ASSERT_TRUE(pipeline.Start(0).WaitFor(std::chrono::seconds(20)));
    ASSERT_TRUE(pipeline.Start(1).WaitFor(std::chrono::seconds(20)));
    const qoril::sources::EntryResult whole = pipeline.Take(0);
    EXPECT_EQ(texts.Text(0), "xxxxxx");
    EXPECT_FALSE(whole.fault) << qoril::web::DescribeFailure(whole.fault.web);
    const qoril::sources::EntryResult stopped = pipeline.Take(1);
    EXPECT_EQ(texts.Text(1), "");
    EXPECT_EQ(stopped.fault.kind, SourceFault::kNotFetched);
    EXPECT_EQ(stopped.fault.web, qoril::web::Failure::kTimedOut);
}

// A streamed entry's output that collects the text, or runs out of memory
// at its first byte.
struct CollectedText : qoril::sources::EntryOutput {
    explicit CollectedText(bool outOfMemory) : outOfMemory(outOfMemory) {}
    bool Write(std::string_view bytes) override {
        if (outOfMemory) throw std::bad_alloc();
        text.append(bytes);
        return true;
    }
    void Restart() override { text.clear(); }
    qoril::sources::WriteFault Finished(bool) override { return {}; }
    bool outOfMemory;
    std::string text;
};

// Memory that runs out while one entry's result is made (here, when its
// text is written out) fails that entry alone, on a worker thread or on
// the caller's, and the entries after it are still worked.
TEST(PipelineFetchTest, RunningOutOfMemoryFailsOneEntry) {
    RawServer server([](const qoril::testing::RawRequest&) {
        return qoril::testing::RawReply{qoril::testing::HttpReply(200, {}, "<p>page")};
    });
    const qoril::testing::TempDir folder;
    const std::string local = folder.File("a.html", "<p>local");
    const qoril::sources::SourceList list = {
        {SourceKind::kWebPage, server.Url("/1")},
        {SourceKind::kLocalFile, local},
        {SourceKind::kWebPage, server.Url("/3")},
    };
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        PipelineOptions options;
        options.workers.threads = threads;
        std::vector<std::unique_ptr<CollectedText>> outputs(list.size());
        options.output = [&outputs](int index) -> qoril::sources::EntryOutput* {
            outputs[static_cast<std::size_t>(index)] = std::make_unique<CollectedText>(index < 2);
            return outputs[static_cast<std::size_t>(index)].get();
        };
        Pipeline pipeline(list, options);
        pipeline.Prefetch(0, [](int) { return true; });
        std::vector<qoril::sources::EntryResult> results;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(pipeline.Start(i).WaitFor(std::chrono::seconds(20)));
            results.push_back(pipeline.Take(i));
        }
        EXPECT_EQ(results[0].fault.kind, SourceFault::kNotFetched);
        EXPECT_EQ(results[0].fault.web, qoril::web::Failure::kOutOfMemory);
        EXPECT_EQ(results[1].fault.kind, SourceFault::kOutOfMemory);
        EXPECT_FALSE(results[2].fault);
        EXPECT_EQ(outputs[2]->text, "page");
    }
}

}  // namespace
