// SPDX-License-Identifier: GPL-3.0-or-later
#include "ghostscript/GsOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace {

// No time limit.
constexpr int kNone = -1;

// The steady clock keeps a change of the system's time from stretching or cutting a limit.
int MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

GsOutput::GsOutput(platform::LineChannel& process, std::function<bool()> stop, int pollMs)
    : process_(process), stop_(std::move(stop)), pollMs_(pollMs)
{
}

GsOutput::Status GsOutput::Next(std::string& line)
{
    return Read(line, kNone);
}

GsOutput::Status GsOutput::Next(std::string& line, int timeLimitMs)
{
    // A negative limit becomes 0, as -1 would be taken for kNone and never time out.
    return Read(line, std::max(timeLimitMs, 0));
}

GsOutput::Status GsOutput::Read(std::string& line, int timeLimitMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Asked before the limit is checked, so a stop wins when both apply.
        if (stop_ && stop_())
            return Status::Stopped;
        int wait = pollMs_;
        if (timeLimitMs != kNone) {
            const int left = timeLimitMs - MillisecondsSince(start);
            // With a limit of 0 this returns before any read, even if a line is waiting.
            if (left <= 0)
                return Status::TimedOut;
            // A limit of 50 with polls of 20 waits about 20, 20, then 10.
            wait = std::min(left, pollMs_);
        }
        switch (process_.ReadLine(line, wait, &lastWhole_)) {
        case platform::Process::ReadStatus::Line:
            return Status::Line;
        case platform::Process::ReadStatus::Closed:
            return Status::Closed;
        case platform::Process::ReadStatus::TimedOut:
            break;
        }
    }
}

std::string GsOutput::MemoryCapWord(uint64_t bytes)
{
    // Capped before the division: 4 GiB gives -K2097151, whose byte count still fits 32 signed
    // bits.
    return "-K" + std::to_string(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()) / 1024);
}
