// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork: one Ghostscript initialised once through its library, then a child forked for
// every figure, so that each figure starts from the same pristine interpreter and none sees what
// another did. The conversion run starts it, never the window's process; GsForkProtocol.h says
// what it reads and writes. Its Ghostscript is Interpreter, its calls into the system are in
// posix/.
#include "gsfork/GsFork.h"
#include "gsfork/Interpreter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the initialised interpreter's device writes, in the folder it starts in.
const char* const kInitialOutputName = "vellora.init.pdf";

}  // namespace

int main(int argc, char** argv)
{
    gsfork::PrepareProcess();
    if (argc <= gsfork::kFirstGsWordArgument)
        return 2;
    const gsfork::Limits limits{std::strtoull(argv[gsfork::kMemoryLimitArgument], nullptr, 10),
                                static_cast<unsigned>(std::strtoul(argv[gsfork::kTimeLimitArgument], nullptr, 10))};
    // The device the words name opens here, writing a file in the folder this process starts in
    // (its temporary folder); each child points it at its own figure's file before the figure runs.
    const std::string folder = gsfork::InitialFolder();
    if (folder.empty())
        return 2;
    std::vector<std::string> words(argv + gsfork::kFirstGsWordArgument, argv + argc);
    words.push_back("-sOutputFile=" + folder + "/" + kInitialOutputName);
    gsfork::Interpreter gs;
    if (!gs.Start(std::move(words)))
        return 1;
    const long revision = gsfork::Interpreter::Revision();
    uint64_t device = 0, inode = 0;
    if (revision < 0 || !gsfork::LibraryFile(gsfork::Interpreter::LibraryAddress(), device, inode))
        return 1;
    if (!gsfork::WriteAnswer(gsfork::ReadyLine(revision, device, inode)))
        return 1;
    return gsfork::ServeFigures(gs, limits);
}
