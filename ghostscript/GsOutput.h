// SPDX-License-Identifier: GPL-3.0-or-later
// What a Ghostscript the program started prints, read line by line as it comes (a figure's, a
// preview's, the fork helper's answers): each wait short, so that a stop is seen at once. And
// Ghostscript's own cap on the memory it allocates, the -K word such a run starts with.
#pragma once

#include "platform/Process.h"

#include <cstdint>
#include <functional>
#include <string>

class GsOutput {
public:
    enum class Status { Line, Closed, Stopped, TimedOut };

    // Reads the lines of a started program's output or a server's connection; stop is asked
    // before every wait of at most pollMs.
    explicit GsOutput(platform::LineChannel& process, std::function<bool()> stop = {}, int pollMs = kPollMs);

    // The next line, without its line break: Closed at the end of the output, Stopped once stop
    // says yes. With a time limit, TimedOut when timeLimitMs passes first (at once when it is 0
    // or less).
    Status Next(std::string& line);
    Status Next(std::string& line, int timeLimitMs);

    // The word that caps what Ghostscript itself allocates at bytes, so that a figure past it ends
    // with a VMerror wherever the system's cap on the process is not kept: -K in KiB. Ghostscript
    // counts it in bytes in a long, which has 32 bits on Windows.
    static std::string MemoryCapWord(uint64_t bytes);
    // Whether the last line came with its line break: not a piece of a longer one, nor a last
    // line cut short.
    bool LastWhole() const { return lastWhole_; }

    static constexpr int kPollMs = 20;

private:
    Status Read(std::string& line, int timeLimitMs);

    platform::LineChannel& process_;
    const std::function<bool()> stop_;
    const int pollMs_;
    bool lastWhole_ = false;
};
