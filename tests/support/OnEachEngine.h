// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fixture's tests once with each way of converting a run of files: one Ghostscript for the
// run, and one Ghostscript per file. Instantiate with
//   INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);
#pragma once

#include "convert/ConversionSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace testutil {

inline const ConversionEngine kEngines[] = {ConversionEngine::Batch, ConversionEngine::Single};

inline std::string EngineName(const ::testing::TestParamInfo<ConversionEngine>& info)
{
    return info.param == ConversionEngine::Batch ? "Batch" : "Single";
}

// Base's tests with the engine of the parameter, which Base's UseEngine hands to its runs.
template <class Base>
class OnEachEngine : public Base, public ::testing::WithParamInterface<ConversionEngine> {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->UseEngine(this->GetParam());
    }
};

}  // namespace testutil
