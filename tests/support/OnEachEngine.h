// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fixture's tests once with each way of converting a run of files: several at once forked
// from an initialised Ghostscript, several at once in fresh processes, and one fresh process per
// file in list order. Instantiate with
//   INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);
// The forked row skips itself where the build has no helper to fork figures (Windows, or no
// Ghostscript library to link).
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/ForkedGhostscript.h"

#include <gtest/gtest.h>

#include <string>

namespace testutil {

inline const ConversionEngine kEngines[] = {ConversionEngine::Parallel, ConversionEngine::Fresh,
                                            ConversionEngine::Single};

inline std::string EngineName(const ::testing::TestParamInfo<ConversionEngine>& info)
{
    switch (info.param) {
    case ConversionEngine::Parallel: return "Forked";
    case ConversionEngine::Fresh: return "Fresh";
    case ConversionEngine::Single: return "Single";
    }
    return "Unknown";
}

// Whether this build can fork figures from an initialised Ghostscript.
inline bool ForkingBuilt()
{
    return !ForkedGhostscript::HelperPath().empty();
}

// Base's tests with the engine of the parameter, which Base's UseEngine hands to its runs.
template <class Base>
class OnEachEngine : public Base, public ::testing::WithParamInterface<ConversionEngine> {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->GetParam() == ConversionEngine::Parallel && !ForkingBuilt())
            GTEST_SKIP() << "this build forks no figures";
        this->UseEngine(this->GetParam());
    }
};

}  // namespace testutil
