// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork: one Ghostscript initialised once through its library, then a child forked for
// every figure, so that each figure starts from the same pristine interpreter and none sees what
// another did. The conversion run starts it, never the window's process; GsForkProtocol.h says
// what it reads and writes. Started to serve (GsServeProtocol.h), it stays for the runs that
// follow instead. Its Ghostscript is Interpreter, its calls into the system are in posix/.
#include "gsfork/GsFork.h"
#include "gsfork/GsServeProtocol.h"
#include "gsfork/Interpreter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the initialised interpreter's device writes, in the folder it starts in: the file each
// figure's child puts its own PDF in the place of.
const char* const kInitialOutputName = "vellora.init.pdf";

}  // namespace

namespace gsfork {

bool PrepareForForks(Interpreter& gs, WarmUp how)
{
    std::vector<WarmUp> parts = {WarmUp::Quick};
    if (how == WarmUp::Full)
        parts.insert(parts.end(), {WarmUp::Cmyk, WarmUp::Fonts});
    else if (how != WarmUp::Quick)
        parts.push_back(how);
    for (const WarmUp part : parts) {
        if (!gs.Warmed(part) && !gs.WarmUp(part))
            return false;
    }
    gs.HeldFiles() = OpenRegularFiles();
    // Each child's PDF goes into the file the start opened, by its descriptor, where the device
    // opened one and has written nothing to it.
    if (gs.Device().path.empty()) {
        const std::string output = InitialFolder() + "/" + kInitialOutputName;
        gs.Device() = {output, EmptyFileAmong(gs.HeldFiles(), output)};
    }
    return true;
}

FurtherWarmUp PrepareForFigure(Interpreter& gs, const std::string& text)
{
    FurtherWarmUp done = FurtherWarmUp::None;
    for (const WarmUp part : WarmUpsCalledFor(text)) {
        if (gs.Warmed(part))
            continue;
        if (!PrepareForForks(gs, part))
            return FurtherWarmUp::Failed;
        done = FurtherWarmUp::Warmed;
    }
    return done;
}

bool WarmedUpFully(const Interpreter& gs)
{
    return gs.Warmed(WarmUp::Cmyk) && gs.Warmed(WarmUp::Fonts);
}

Limits LimitsOf(const std::vector<std::string>& arguments)
{
    return {std::strtoull(arguments.at(kMemoryLimitArgument - 1).c_str(), nullptr, 10),
            static_cast<unsigned>(std::strtoul(arguments.at(kTimeLimitArgument - 1).c_str(), nullptr, 10))};
}

}  // namespace gsfork

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // With --serve=SOCKET first, the helper stays for the runs that follow (GsServeProtocol.h).
    std::string socket;
    if (!arguments.empty() && arguments[0].rfind(gsfork::kServeOption, 0) == 0) {
        socket = arguments[0].substr(std::char_traits<char>::length(gsfork::kServeOption));
        arguments.erase(arguments.begin());
    }
    if (socket.empty())
        gsfork::PrepareProcess();
    else if (!gsfork::DetachToServe(socket))
        return 0;   // another serves it
    if (arguments.size() < gsfork::kFirstGsWordArgument)
        return 2;
    const gsfork::Limits limits = gsfork::LimitsOf(arguments);
    // The device the words name opens here, writing a file in the folder this process starts in
    // (its temporary folder); each child points it at its own figure's file before the figure runs.
    const std::string folder = gsfork::InitialFolder();
    if (folder.empty())
        return 2;
    std::vector<std::string> words = gsfork::InterpreterWords(arguments);
    words.push_back("-sOutputFile=" + folder + "/" + kInitialOutputName);
    gsfork::Interpreter gs;
    if (!gs.Start(std::move(words)) || !gsfork::PrepareForForks(gs, gsfork::WarmUp::Quick))
        return 1;
    const long revision = gsfork::Interpreter::Revision();
    uint64_t device = 0, inode = 0;
    if (revision < 0 || !gsfork::LibraryFile(gsfork::Interpreter::LibraryAddress(), device, inode))
        return 1;
    const std::string ready = gsfork::ReadyLine(revision, device, inode);
    if (!socket.empty()) {
        gsfork::RemoveInitialFolder(socket);
        return gsfork::ServeRuns(gs, socket, arguments, ready);
    }
    if (!gsfork::WriteAnswer(ready))
        return 1;
    return gsfork::ServeFigures(gs, limits);
}
