// SPDX-License-Identifier: GPL-3.0-or-later
// Terminals and the display on POSIX: a program started from a terminal writes to it already.
#include "platform/Terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

int DescriptorOf(StandardStream stream)
{
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void NoteInterrupt(int)
{
    g_interrupted = true;
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool IsTerminal(StandardStream stream)
{
    return isatty(DescriptorOf(stream)) == 1;
}

int TerminalColumns(StandardStream stream)
{
    struct winsize size {};
    if (!IsTerminal(stream) || ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void UseParentConsole()
{
}

void CatchInterrupts()
{
    struct sigaction noting {};
    noting.sa_handler = NoteInterrupt;
    sigemptyset(&noting.sa_mask);
    noting.sa_flags = SA_RESETHAND;   // the second one takes its default way: the end
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &noting, nullptr);
    }
}

bool Interrupted()
{
    return g_interrupted;
}

bool DisplayNamed()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace platform
