// SPDX-License-Identifier: GPL-3.0-or-later
// A test fixture that runs conversions through the progress dialog as the main window does,
// every message box scripted, and puts the settings back afterwards.
#pragma once

#include "config/Settings.h"
#include "convert/Convert.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testutil {

class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        form_ = std::make_unique<TCnvForm>();
    }
    void TearDown() override
    {
        form_->WaitForRun();
        Settings = saved_;
    }
    void Run(const std::vector<std::string>& files)
    {
        form_->FileList = files;
        form_->ShowModal();
        form_->WaitForRun();
    }

    std::unique_ptr<TCnvForm> form_;
    ScriptedDialogs dialogs_;

private:
    SettingsRecord saved_;
};

}  // namespace testutil
