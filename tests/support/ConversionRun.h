// SPDX-License-Identifier: GPL-3.0-or-later
// A test fixture that runs conversions through the progress dialog as the main window does, with
// settings of its own for the run (the real Ghostscript unless a test chooses another), every
// message box scripted.
#pragma once

#include "config/Settings.h"
#include "convert/ui/Convert.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testutil {

// The settings a run takes by default, with the real Ghostscript as its program, and only the
// conversion's own Ghostscripts: the box check beside it starts Ghostscripts of its own, which the
// tests of that check turn on.
inline ConversionSettings RealGsConversion()
{
    ConversionSettings settings = config::ConversionSettingsOf(SettingsRecord(), RealGs());
    settings.checkBox = false;
    return settings;
}

class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override { form_ = std::make_unique<TCnvForm>(); }
    void TearDown() override { form_->WaitForRun(); }
    void Run(const std::vector<std::string>& files)
    {
        form_->Run(files, settings_);
        form_->WaitForRun();
    }
    void UseEngine(ConversionEngine engine) { settings_.engine = engine; }

    std::unique_ptr<TCnvForm> form_;
    ScriptedDialogs dialogs_;
    ConversionSettings settings_ = RealGsConversion();
};

}  // namespace testutil
