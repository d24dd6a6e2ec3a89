// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsProcess.h"

#include "platform/Process.h"
#include "platform/SystemNames.h"

namespace {

// No display device: on a desktop the default one would flash a window at every probe.
const char* const kProbeOptions[] = {"-q", "-dNODISPLAY", "-dNOPAUSE", "-dBATCH"};
// Ghostscript ends at once with these options. Something still running after this long has
// started all the same, and is ended rather than left to freeze the window that asked.
constexpr int kProbeTimeLimitMs = 5000;

bool ProbeStarts(const std::string& program)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), std::begin(kProbeOptions), std::end(kProbeOptions));
    return platform::RunProcess(words, kProbeTimeLimitMs) != -1;
}

}  // namespace

int RunAndWait(const platform::LaunchOptions& launch, const std::function<bool()>& stop)
{
    platform::Process process;
    if (!process.Start(launch))
        return -1;
    return process.Wait(stop);
}

bool ProbeGsOnPath()
{
    return ProbeStarts(platform::kGsExecutableName);
}

bool ProbeGsExecutable(const std::string& path)
{
    return ProbeStarts(path);   // the path is one word, whatever it holds
}

