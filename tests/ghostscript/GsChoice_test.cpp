// SPDX-License-Identifier: GPL-3.0-or-later
// The check before a run, as the window (probing) and the command line (finding) make it: what is
// refused first, which Ghostscript runs, and what is started to see.
#include "ghostscript/GsChoice.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace std::string_literals;

TEST(CheckBeforeRun, RefusesBeforeItChoosesAndChoosesAlikeFoundOrProbed)
{
    const testutil::TempDir dir;
    const std::string starts = dir / "starts";
    const std::string wrapper = dir.WriteStandIn("wrapper", "note-last " + starts + "\n");
    const std::string missing = dir / "missing" + platform::PathDelim + platform::kGsExecutableName;
    const std::string safe = "-q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite";
    const struct {
        const char* what;
        std::string parameters;
        GsCandidates candidates;
        RunRefusal refusal;
        std::string word;
        std::string program;
    } cases[] = {
        {"the configured executable", safe, {wrapper, true}, RunRefusal::None, "", wrapper},
        {"the bare name in its place", safe, {missing, true}, RunRefusal::None, "", platform::kGsExecutableName},
        {"neither", safe, {missing, false}, RunRefusal::NoGhostscript, missing, ""},
        {"a parameter that opens safe mode", safe + " -dNOSAFER", {wrapper, true}, RunRefusal::Parameter, "-dNOSAFER",
         ""},
        {"an executable the system would cut", safe, {wrapper + "\0-q"s, true}, RunRefusal::Program, wrapper + "\0-q"s,
         ""},
    };
    for (const auto& c : cases) {
        for (const bool probed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (probed ? ", probed" : ", found"));
            std::filesystem::remove(testutil::FsPath(starts));
            const RunCheck check =
                CheckBeforeRun(c.parameters, c.candidates, probed ? ProbeGhostscript : FindGhostscript);
            EXPECT_EQ(c.refusal, check.refusal);
            EXPECT_EQ(c.refusal == RunRefusal::None, check.Passed());
            EXPECT_EQ(c.word, check.word);
            EXPECT_EQ(c.program, check.program);
            const bool startedToSee = probed && c.refusal == RunRefusal::None && c.program == wrapper;
            EXPECT_EQ(startedToSee ? "-dBATCH\n" : "", testutil::ReadFile(starts)) << "started once, and only to see";
        }
    }
}

}  // namespace
