// SPDX-License-Identifier: GPL-3.0-or-later
// The hello a run writes to a server of the fork helper: read back as written, whatever bytes its
// words hold, and refused when it is anything else.
#include "gsfork/GsServeProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GsServeProtocol, AHelloReadsBackAsWrittenWhateverItsWordsHold)
{
    const gsfork::Hello hellos[] = {
        {4, {"2147483648", "0", "/usr/bin/gs", "-dSAFER", "-sOutputICCProfile=a b\tc\nd", "-s\xC3\xA9"},
         {"SOURCE_DATE_EPOCH=0", "TZ", "HOME=/home/a b", "/work/fig s"}},
        {1, {"0", "0", ""}, {"", "=", ","}},   // empty words and words like the line's own marks
    };
    for (const gsfork::Hello& hello : hellos) {
        std::string line = gsfork::HelloLine(hello);
        ASSERT_EQ('\n', line.back());
        line.pop_back();
        EXPECT_EQ(std::string::npos, line.find_first_of("\t\n")) << "one line of plain words";
        gsfork::Hello read;
        ASSERT_TRUE(gsfork::ParseHello(line, read)) << line;
        EXPECT_EQ(hello.atOnce, read.atOnce);
        EXPECT_EQ(hello.arguments, read.arguments);
        EXPECT_EQ(hello.surroundings, read.surroundings);
    }
    EXPECT_EQ(std::vector<std::string>({"/usr/bin/gs", "-dSAFER"}),
              gsfork::InterpreterWords({"2147483648", "30", "/usr/bin/gs", "-dSAFER"}))
        << "the limits are no words of the interpreter's";
}

TEST(GsServeProtocol, WhatIsNoHelloOfThisVersionIsRefused)
{
    const std::string arguments = gsfork::detail::ListWord({"1", "0", "gs"});
    const std::string surroundings = gsfork::detail::ListWord({"TZ", "/"});
    gsfork::Hello whole;
    ASSERT_TRUE(gsfork::ParseHello("hello 1 1 " + arguments + " " + surroundings, whole));
    ASSERT_TRUE(gsfork::ParseHello("hello 1 1 3:31,30,6773 2:545a,2f", whole));
    const std::string refused[] = {
        "",
        "hello 2 1 " + arguments + " " + surroundings,            // another version
        "hello 1 0 " + arguments + " " + surroundings,            // no figure at once
        "hello 1 -3 " + arguments + " " + surroundings,
        "hello 1 1 " + arguments,                                 // no surroundings
        "hello 1 1 " + arguments + " " + surroundings + " more",  // a word too many
        "hello 1 1 " + arguments + "  " + surroundings,           // an empty word between
        "hello 1 1 2:37,30 " + surroundings,                      // limits without a program
        "hello 1 1 3:31,30,6773 3:54,2f",                         // fewer texts than counted
        "hello 1 1 3:31,30,677 " + surroundings,                  // half a byte
        "hello 1 1 3:31,30,6G73 " + surroundings,                 // no hexadecimal digit
        "hello 1 1 3:31,30,6773 x:54,2f",                         // no count
        "ready 10000 1 2",
    };
    for (const std::string& line : refused) {
        gsfork::Hello hello;
        EXPECT_FALSE(gsfork::ParseHello(line, hello)) << line;
    }
}

}  // namespace
