// The command line words its own reasons, and in Chinese they must be the
// window's words for the same fault: one text for one fault, whichever
// program a user runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cli/reasons.h"
#include "commands/messages.h"

namespace {

using qoril::sources::NameFault;
using qoril::sources::SourceFault;
using qoril::sources::WriteFault;
using qoril::web::Failure;

// Checks that the command line's Chinese reason for each listed source fault and write fault is
// the same text the message layer gives for that fault. Two lists of faults are built, and each
// fault is passed to both ChineseReason and DescribeSourceFault or DescribeWriteFault, with
// SCOPED_TRACE tagging any mismatch.
TEST(ReasonsTest, ChineseReasonsAreTheWindowsWords) {
    // Read faults repeat with different errno values so that each error branch is compared. The
    // two HTTP entries differ in status code and status text, and one of them has empty text.
    std::vector<SourceFault> sources = {
        {SourceFault::kCannotRead, ENOENT},
        {SourceFault::kCannotRead, EACCES},
        {SourceFault::kCannotRead, EISDIR},
        {SourceFault::kCannotRead, EIO},
        {SourceFault::kTooLarge},
        {SourceFault::kTextTooLarge},
        {SourceFault::kOutOfMemory},
        {SourceFault::kNoWriter},
        {SourceFault::kNotFetched, 0, Failure::kHttpError, 404, "Not Found"},
        {SourceFault::kNotFetched, 0, Failure::kHttpError, 503, ""},
    };
    // Every web failure, up to the last the enum names.
    for (int failure = static_cast<int>(Failure::kBadAddress);
         failure <= static_cast<int>(Failure::kHeadersTooLarge); ++failure) {
        // These entries set only the web failure and leave the error at 0. The loop covers every
        // integer from kBadAddress to kHeadersTooLarge, cast to Failure.
        sources.push_back({SourceFault::kNotFetched, 0, static_cast<Failure>(failure)});
    }
    for (const SourceFault& fault : sources) {
        // The trace prints kind, error and web failure as integers so a failing entry can be
        // picked out.
        SCOPED_TRACE(std::to_string(fault.kind) + " " + std::to_string(fault.error) + " " +
                     std::to_string(static_cast<int>(fault.web)));
        EXPECT_EQ(qoril::cli::ChineseReason(fault), qoril::sources::DescribeSourceFault(fault));
    }

    // Name faults carry their NameFault in the third field, and system faults vary only the errno.
    const WriteFault writes[] = {
        {WriteFault::kBadName, 0, NameFault::kTooLong},
        {WriteFault::kBadName, 0, NameFault::kControlCharacter},
        {WriteFault::kOwnSource},
        {WriteFault::kLink},
        {WriteFault::kFolder},
        {WriteFault::kNotRegular},
        {WriteFault::kSystem, EACCES},
        {WriteFault::kSystem, EROFS},
        {WriteFault::kSystem, ENOSPC},
        {WriteFault::kSystem, EDQUOT},
        {WriteFault::kSystem, ENAMETOOLONG},
        {WriteFault::kSystem, EFBIG},
        {WriteFault::kSystem, EIO},
    };
    for (const WriteFault& fault : writes) {
        SCOPED_TRACE(std::to_string(fault.kind) + " " + std::to_string(fault.error));
        EXPECT_EQ(qoril::cli::ChineseReason(fault), qoril::sources::DescribeWriteFault(fault));
    }
}

}  // namespace
