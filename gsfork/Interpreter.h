// SPDX-License-Identifier: GPL-3.0-or-later
// Ghostscript's library as the helper runs it: one interpreter initialised once with a per-file
// Ghostscript's words, and a figure run in it to a per-file Ghostscript's exit code. The one part
// of the helper that knows Ghostscript's API and its error codes.
#pragma once

#include "gsfork/FigureProgram.h"
#include "gsfork/GsFork.h"

#include <functional>
#include <string>
#include <vector>

namespace gsfork {

class Interpreter {
public:
    Interpreter() = default;
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Makes the interpreter, its output through Output(), and initialises it with words; false
    // when either fails.
    bool Start(std::vector<std::string> words);
    // Where what it prints goes; the same throughout, as the interpreter keeps its caller's handle.
    CapturedOutput& Output() { return output_; }
    // Ghostscript's revision; -1 when the library does not tell.
    static long Revision();
    // An address within Ghostscript's library, by which the system tells the file it came from.
    static const void* LibraryAddress();

    // Does a part of what every figure's child would otherwise do for itself (WarmUpProgram);
    // false when Ghostscript failed at it. Warmed says whether a part has been done (or tried).
    bool WarmUp(gsfork::WarmUp part);
    bool Warmed(gsfork::WarmUp part) const;
    // The files the interpreter holds open (its device's output and working files), which each
    // child copies for itself; listed before the first fork, and again after a warm-up.
    std::vector<int>& HeldFiles() { return heldFiles_; }
    // The file the device writes, nothing written to it yet: the name it was opened under, and the
    // descriptor under which a child puts its figure's own file in its place (-1 until known, and
    // for a device that writes none).
    struct DeviceFile {
        std::string path;
        int fd = -1;
    };
    DeviceFile& Device() { return device_; }

    // From now on the figure may read and write its own folder only, and write spare.
    void PermitOnly(const std::string& folder, const std::string& spare);
    // The figure may read the file at path too.
    void PermitReading(const std::string& path);
    // Runs the figure (FigureProgram.h) on the device, whose file is the figure's by now (put, else
    // the device is pointed at the figure's file first), the device closed into spare once its PDF
    // is out, and ends as a per-file Ghostscript ends: its exit code. endsAsPdf says whether a PDF
    // is whole; a figure that ran to its end with its PDF whole is done without the interpreter's
    // end.
    int Convert(const Figure& figure, bool put, const std::string& spare,
                const std::function<bool(const std::string&)>& endsAsPdf);
    // Runs program to its end: 0 when it ended cleanly, else 1. What the interpreter would do at
    // its end is left to the end of the process.
    int RunToEnd(const std::string& program);

private:
    void* instance_ = nullptr;   // must be null: any other value is taken for an instance
    CapturedOutput output_;
    std::vector<int> heldFiles_;
    DeviceFile device_;
    std::vector<gsfork::WarmUp> warmed_;
};

}  // namespace gsfork
