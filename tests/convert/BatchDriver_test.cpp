// SPDX-License-Identifier: GPL-3.0-or-later
// The batch driver's protocol: the lines it answers with, read back, and the strings it is sent,
// read by the real Ghostscript.
#include "convert/BatchDriver.h"
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using batchdriver::ReplyKind;

struct ReplyCase {
    const char* line;
    ReplyKind kind;
    int index;
    std::vector<std::string> flags;
};

const ReplyCase kReplies[] = {
    {"VELLORA n0nce ready", ReplyKind::Ready, -1, {}},
    {"VELLORA n0nce open 7", ReplyKind::Open, 7, {}},
    {"VELLORA n0nce done 7", ReplyKind::Done, 7, {}},
    {"VELLORA n0nce done 12 error fonts", ReplyKind::Done, 12, {"error", "fonts"}},
    {"VELLORA n0nce broken", ReplyKind::Broken, -1, {}},
    {"VELLORA other done 7", ReplyKind::Other, -1, {}},
    {"vellora n0nce done 7", ReplyKind::Other, -1, {}},
    {"  VELLORA n0nce done 7", ReplyKind::Done, 7, {}},
    {"VELLORA n0nce done", ReplyKind::Other, -1, {}},
    {"VELLORA n0nce done -1", ReplyKind::Other, -1, {}},
    {"VELLORA n0nce done 9999999999", ReplyKind::Other, -1, {}},
    {"VELLORA n0nce ready now", ReplyKind::Other, -1, {}},
    {"VELLORA n0nce closed 7", ReplyKind::Other, -1, {}},
    {"Error: /undefined in --nostringval--", ReplyKind::Other, -1, {}},
    {"", ReplyKind::Other, -1, {}},
};

TEST(BatchDriver, AnswersCountOnlyWithTheRunsMark)
{
    for (const ReplyCase& c : kReplies) {
        const batchdriver::DriverReply reply = batchdriver::ParseReply(c.line, "n0nce");
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(reply.kind)) << c.line;
        if (c.kind == ReplyKind::Open || c.kind == ReplyKind::Done) {
            EXPECT_EQ(c.index, reply.index) << c.line;
            EXPECT_EQ(c.flags, reply.flags) << c.line;
        }
    }
}

// Every byte of a path reaches Ghostscript as it is.
TEST(BatchDriver, StringsReachGhostscriptByteForByte)
{
    testutil::TempDir dir;
    const std::string texts[] = {"/tmp/plain/fig.eps", "with (parens) and \\ back", "unbalanced ) (", "caf\xe9 \x01\t\n\x7f"};
    for (const std::string& text : texts) {
        const std::string out = dir / "out";
        const std::string program = dir.Write("print.ps", batchdriver::PsString(text) + " print\n");
        testutil::Shell("gs -q -dSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + testutil::ShellPath(program) + " > " +
                        testutil::ShellPath(out));
        EXPECT_EQ(text, testutil::ReadFile(out));
    }
}

}  // namespace
