// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsChoice.h"

#include "ghostscript/GsOptions.h"
#include "ghostscript/GsProcess.h"
#include "platform/Process.h"
#include "platform/SystemNames.h"

namespace {

std::string Chosen(const GsCandidates& candidates, bool configuredStarts)
{
    if (configuredStarts)
        return candidates.configured;
    return candidates.bareNameStarts ? std::string(platform::kGsExecutableName) : std::string();
}

}  // namespace

std::string FindGhostscript(const GsCandidates& candidates)
{
    return Chosen(candidates, !platform::FindProgram(candidates.configured).empty());
}

std::string ProbeGhostscript(const GsCandidates& candidates)
{
    return Chosen(candidates, ProbeGsExecutable(candidates.configured));
}

RunCheck CheckBeforeRun(const std::string& parameters, const GsCandidates& candidates,
                        std::string (*choose)(const GsCandidates&))
{
    // Every run is in Ghostscript's safe mode, whatever the configuration says.
    if (std::string refused = RefusedGsOption(parameters); !refused.empty())
        return {RunRefusal::Parameter, std::move(refused), {}};
    // A configured executable the system would cut is refused as such, not passed over for the
    // one on the search path.
    if (RefusedGsProgram(candidates.configured))
        return {RunRefusal::Program, candidates.configured, {}};
    std::string program = choose(candidates);
    if (program.empty())
        return {RunRefusal::NoGhostscript, candidates.configured, {}};
    return {RunRefusal::None, {}, std::move(program)};
}
