// SPDX-License-Identifier: GPL-3.0-or-later
// Consoles on Windows. The program is a windowed one, so the system gives it no console: the one
// it was started from is attached on request, and the streams nobody redirected are led there.
#include "platform/Terminal.h"
#include "platform/win32/WinApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <io.h>

namespace platform {

namespace {

FILE* FileOf(StandardStream stream)
{
    return stream == StandardStream::Output ? stdout : stderr;
}

HANDLE HandleOf(StandardStream stream)
{
    const int descriptor = _fileno(FileOf(stream));
    return descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

std::atomic<bool> g_interrupted{false};

// Ctrl+C and Ctrl+Break are noted the first time; the second time the system ends the program.
BOOL WINAPI NoteInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    return g_interrupted.exchange(true) ? FALSE : TRUE;
}

bool Redirected(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool IsTerminal(StandardStream stream)
{
    DWORD mode = 0;
    const HANDLE handle = HandleOf(stream);
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

int TerminalColumns(StandardStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!IsTerminal(stream) || !GetConsoleScreenBufferInfo(HandleOf(stream), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void UseParentConsole()
{
    // Decided before attaching: a stream the caller led to a file, a pipe or NUL stays there.
    const bool outputRedirected = Redirected(STD_OUTPUT_HANDLE);
    const bool errorRedirected = Redirected(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The program's texts are UTF-8, as its file names are. The console is the caller's too, so
    // its own code page comes back when the program ends.
    static UINT callersCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::atexit([] { SetConsoleOutputCP(callersCodePage); });
    if (!outputRedirected)
        std::freopen("CONOUT$", "w", stdout);
    if (!errorRedirected)
        std::freopen("CONOUT$", "w", stderr);
}

void CatchInterrupts()
{
    SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

bool Interrupted()
{
    return g_interrupted;
}

bool DisplayNamed()
{
    return true;
}

}  // namespace platform
