// SPDX-License-Identifier: GPL-3.0-or-later
// One Ghostscript started for a preview or a box check, as safely as a conversion starts one: in
// the caller's private folder, in safe mode, with no option from the environment, and ended once
// it has gone quiet for too long or the caller stops it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace preview {

struct GsJobResult {
    bool started = false;
    bool timedOut = false;
    bool stopped = false;
    int exitCode = -1;
    std::vector<std::string> output;   // the first lines Ghostscript printed, for its error
};

// The words every preview run starts with: the user's Ghostscript (program), safe mode, a memory cap, no
// pause, no prompt.
std::vector<std::string> GsWords(const std::string& program, const std::string& device);

// Runs Ghostscript with words in folder. onLine sees every line of its output and says whether it
// was progress: each such line gives Ghostscript timeLimitMs anew.
GsJobResult RunGsJob(const std::string& folder, std::vector<std::string> words, const std::function<bool()>& stop,
                     int timeLimitMs, const std::function<bool(const std::string&)>& onLine = {});

// The lines that tell what went wrong: Ghostscript's "Error:" line and what follows it, without
// its stack dumps.
std::string GsErrorText(const GsJobResult& result);

}  // namespace preview
