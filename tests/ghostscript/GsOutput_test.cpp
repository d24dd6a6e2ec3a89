// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of a started Ghostscript's output: a line as it comes, a wait that ends at its limit
// however small the limit, a stop seen at once, the output's end; and Ghostscript's own memory cap.
#include "ghostscript/GsOutput.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

TEST(GsOutput, ReadsLinesAsTheyComeAndEndsEachWaitAtItsLimit)
{
    testutil::TempDir dir;
    platform::LaunchOptions launch;
    launch.arguments = {dir.WriteStandIn("echo", "echo-input")};
    launch.pipeInput = launch.pipeOutput = true;
    platform::Process process;
    ASSERT_TRUE(process.Start(launch));
    std::atomic<bool> stopped{false};
    GsOutput output(process, [&] { return stopped.load(); });
    std::string line;

    ASSERT_TRUE(process.WriteInput("one\n"));
    ASSERT_EQ(output.Next(line), GsOutput::Status::Line);
    EXPECT_EQ(line, "got one");
    for (int limit : {50, 0, -5})   // a limit already passed is no wait without end
        EXPECT_EQ(output.Next(line, limit), GsOutput::Status::TimedOut) << limit;

    stopped = true;
    ASSERT_TRUE(process.WriteInput("two\n"));
    EXPECT_EQ(output.Next(line), GsOutput::Status::Stopped);
    stopped = false;
    ASSERT_EQ(output.Next(line), GsOutput::Status::Line);
    EXPECT_EQ(line, "got two");

    process.CloseInput();   // its last words come without a line break
    ASSERT_EQ(output.Next(line), GsOutput::Status::Line);
    EXPECT_EQ(line, "tail");
    EXPECT_EQ(output.Next(line), GsOutput::Status::Closed);
    EXPECT_EQ(process.Wait(), 0);
}

TEST(GsOutput, GhostscriptsOwnCapFitsTheLongItCountsIn)
{
    const struct {
        uint64_t bytes;
        const char* word;
    } cases[] = {
        {uint64_t{512} << 20, "-K524288"},
        {uint64_t{2} << 30, "-K2097151"},   // one byte short of 2 GiB: a 32-bit long's most
        {uint64_t{8} << 30, "-K2097151"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GsOutput::MemoryCapWord(c.bytes), c.word) << c.bytes;
}
