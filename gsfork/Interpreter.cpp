// SPDX-License-Identifier: GPL-3.0-or-later
#include "gsfork/Interpreter.h"

#include "gsfork/FigureProgram.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <algorithm>

namespace gsfork {

namespace {

// What Ghostscript prints through and reads from: its caller's handle is the output's place.
int Print(void* handle, const char* text, int len)
{
    return WriteCapped(*static_cast<CapturedOutput*>(handle), text, len);
}

int NoInput(void*, char*, int)
{
    return 0;
}

// Whether the figure's run ended as a per-file Ghostscript's ends cleanly: at its end or a plain quit.
bool EndedCleanly(int runCode, int exitCode)
{
    return runCode == 0 || runCode == gs_error_Info || (runCode == gs_error_Quit && exitCode == 0);
}

// The child's exit code as a per-file Ghostscript's: 0 after a clean end whose device closed.
int ExitCodeFor(int runCode, int exitCode, int endCode)
{
    return EndedCleanly(runCode, exitCode) && endCode >= 0 ? 0 : 1;
}

}  // namespace

bool Interpreter::Start(std::vector<std::string> words)
{
    if (gsapi_new_instance(&instance_, &output_) < 0)
        return false;
    gsapi_set_stdio(instance_, NoInput, Print, Print);
    gsapi_set_arg_encoding(instance_, GS_ARG_ENCODING_UTF8);
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    return gsapi_init_with_args(instance_, static_cast<int>(pointers.size()), pointers.data()) >= 0;
}

long Interpreter::Revision()
{
    gsapi_revision_t revision{};
    return gsapi_revision(&revision, sizeof revision) == 0 ? revision.revision : -1;
}

const void* Interpreter::LibraryAddress()
{
    return reinterpret_cast<const void*>(&gsapi_revision);
}

bool Interpreter::WarmUp(gsfork::WarmUp part)
{
    warmed_.push_back(part);
    int exitCode = 0;
    return gsapi_run_string(instance_, WarmUpProgram(part).c_str(), 0, &exitCode) >= 0;
}

bool Interpreter::Warmed(gsfork::WarmUp part) const
{
    return std::find(warmed_.begin(), warmed_.end(), part) != warmed_.end();
}

void Interpreter::PermitOnly(const std::string& folder, const std::string& spare)
{
    const std::string own = folder + "/";
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_add_control_path(instance_, type, own.c_str());
    gsapi_add_control_path(instance_, GS_PERMIT_FILE_WRITING, spare.c_str());
}

void Interpreter::PermitReading(const std::string& path)
{
    gsapi_add_control_path(instance_, GS_PERMIT_FILE_READING, path.c_str());
}

int Interpreter::Convert(const Figure& figure, bool put, const std::string& spare,
                         const std::function<bool(const std::string&)>& endsAsPdf)
{
    int exitCode = 0;
    const std::string program = RunFigure(figure, put ? device_.path : std::string(), spare);
    const int runCode = gsapi_run_string(instance_, program.c_str(), 0, &exitCode);
    // A figure that ran to its end has had its device closed, its PDF whole. Anything else ends as
    // a per-file Ghostscript ends, which closes whatever device is left: after an error, and after
    // a quit (closed the other way, a page a figure left unshown before its quit took the start's
    // size).
    if (runCode == 0 && endsAsPdf(figure.output))
        return 0;
    const int endCode = gsapi_exit(instance_);
    return ExitCodeFor(runCode, exitCode, endCode);
}

int Interpreter::RunToEnd(const std::string& program)
{
    int exitCode = 0;
    return gsapi_run_string(instance_, program.c_str(), 0, &exitCode) == 0 ? 0 : 1;
}

}  // namespace gsfork
