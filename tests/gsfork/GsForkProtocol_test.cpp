// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the program and the fork helper write to each other: each read back as written, and
// what either side refuses to take for one.
#include "gsfork/GsForkProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GsForkProtocol, EachLineReadsBackAsWritten)
{
    const gsfork::Figure figure{"17", "/tmp/run/3", "/tmp/run/3/in put.eps", "/tmp/run/3/out.pdf"};
    std::string request = gsfork::RequestLine(figure);
    ASSERT_EQ(request.back(), '\n');
    request.pop_back();
    gsfork::Figure read;
    ASSERT_TRUE(gsfork::ParseRequest(request, read));
    EXPECT_EQ(read.id, figure.id);
    EXPECT_EQ(read.folder, figure.folder);
    EXPECT_EQ(read.input, figure.input);
    EXPECT_EQ(read.output, figure.output);
    EXPECT_EQ(read.kind, gsfork::Figure::Kind::Convert);

    const gsfork::Figure ink{"18", "/tmp/run/4", "/tmp/run/4/in.eps", "Mark0123", gsfork::Figure::Kind::Ink};
    request = gsfork::RequestLine(ink);
    request.pop_back();
    ASSERT_TRUE(gsfork::ParseRequest(request, read));
    EXPECT_EQ(read.kind, gsfork::Figure::Kind::Ink);
    EXPECT_EQ(read.output, ink.output);

    long id = -1;
    int code = -1;
    std::string answer = gsfork::AnswerLine("17", 137);
    ASSERT_EQ(answer.back(), '\n');
    answer.pop_back();
    ASSERT_TRUE(gsfork::ParseAnswer(answer, id, code));
    EXPECT_EQ(id, 17);
    EXPECT_EQ(code, 137);

    const gsfork::Ready ready = gsfork::ParseReady(gsfork::ReadyLine(10000, 2049, 4242));
    EXPECT_EQ(ready.revision, 10000);
    EXPECT_TRUE(ready.libraryKnown);
    EXPECT_EQ(ready.device, 2049u);
    EXPECT_EQ(ready.inode, 4242u);
}

TEST(GsForkProtocol, WhatIsNoRequestIsRefused)
{
    const char* const refused[] = {
        "",
        "1\t/tmp/a\t/tmp/a/in.eps",                       // a field missing
        "1\t/tmp/a\t/tmp/a/in.eps\t/tmp/a/out.pdf\textra",  // one too many: a TAB in a path
        "\t/tmp/a\t/tmp/a/in.eps\t/tmp/a/out.pdf",        // no id
        "1\ttmp/a\ttmp/a/in.eps\ttmp/a/out.pdf",          // a relative folder
        "1\t/\t/in.eps\t/out.pdf",                        // the root for a folder
    };
    for (const char* line : refused) {
        gsfork::Figure figure;
        EXPECT_FALSE(gsfork::ParseRequest(line, figure)) << line;
    }
}

// An answer is two whole decimal numbers and one blank: anything else is none, and the program
// ends a helper that sends it.
TEST(GsForkProtocol, WhatIsNoAnswerIsRefused)
{
    const char* const refused[] = {
        "",
        "17",                      // no exit code
        "17 ",                     // an empty one
        "17 0 0",                  // one word too many
        "17  0",                   // two blanks
        " 17 0",                   // a blank before
        "17 0\r",                  // anything after
        "+17 0",                   // a sign
        "17 -1",                   // no process ends with that
        "17 256",                  // nor that
        "17 0x1",                  // a number that is none
        "x 0",                     //
        "99999999999999999999 0",  // an id past any number
        "Error: /undefined in 17", // what a figure prints
    };
    for (const char* line : refused) {
        long id = -1;
        int code = -1;
        EXPECT_FALSE(gsfork::ParseAnswer(line, id, code)) << line;
    }
    long id = -1;
    int code = -1;
    ASSERT_TRUE(gsfork::ParseAnswer("0 255", id, code));
    EXPECT_EQ(0, id);
    EXPECT_EQ(255, code);
}

TEST(GsForkProtocol, AReadyLineOnlyCountsWhole)
{
    const struct {
        const char* line;
        long revision;
        bool libraryKnown;
    } cases[] = {
        {"ready 10000 2049 4242", 10000, true},
        {"ready 10000 2049", -1, false},         // no library file
        {"ready 10000 2049 42x", 10000, false},  // a library number that is none
        {"ready x 2049 4242", -1, false},
        {"Error: /undefined in ready", -1, false},
        {"0 0", -1, false},                        // an answer, not the ready line
    };
    for (const auto& c : cases) {
        const gsfork::Ready ready = gsfork::ParseReady(c.line);
        EXPECT_EQ(ready.revision, c.revision) << c.line;
        EXPECT_EQ(ready.libraryKnown, c.libraryKnown) << c.line;
    }
}

}  // namespace
