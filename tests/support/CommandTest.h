// SPDX-License-Identifier: GPL-3.0-or-later
// A test of vellora --convert run in this process: a folder of its own with a configuration of the
// real Ghostscript in it, the engine the test chooses, and the settings as they were once it ends.
#pragma once

#include "cli/ConvertCommand.h"
#include "cli/ConvertOptions.h"
#include "config/Settings.h"
#include "ghostscript/ConversionSettings.h"
#include "tests/support/ConfigText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// The lines of a program's output.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        config_ = dir_.Write("test.config", ConfigText(RealGs()));
    }
    void TearDown() override { Settings = saved_; }

    // The engine every later run of the test names.
    void UseEngine(ConversionEngine engine)
    {
        const char* names[] = {"default", "fresh", "single"};
        engineOption_ = std::string("--engine=") + names[static_cast<int>(engine)];
    }

    // The words as the command line is given them: the test's configuration unless they name one,
    // and the test's engine.
    std::vector<std::string> WithTestsOwn(std::vector<std::string> words) const
    {
        if (std::none_of(words.begin(), words.end(), [](const std::string& w) { return w.rfind("--config=", 0) == 0; }))
            words.insert(words.begin(), "--config=" + config_);
        if (!engineOption_.empty())
            words.insert(words.begin(), engineOption_);
        return words;
    }

    // Runs vellora --convert with these words; what it wrote is in out_.
    int Convert(const std::vector<std::string>& words, bool terminal = false)
    {
        const ConvertOptionsParse parsed = ParseConvertOptions(WithTestsOwn(words));
        EXPECT_EQ(ConvertOptionsParse::Outcome::Run, parsed.outcome) << parsed.error;
        out_.str("");
        return RunConvertCommand(parsed.options, {out_, terminal, 200});
    }

    TempDir dir_;
    std::string config_;
    std::string engineOption_;   // empty: the configuration's engine
    std::ostringstream out_;

private:
    SettingsRecord saved_;
};

}  // namespace testutil
