// SPDX-License-Identifier: GPL-3.0-or-later
// Terminals and the display on POSIX: a program started from a terminal writes to it already.
#include "platform/Platform.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

int DescriptorOf(StandardStream stream)
{
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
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

bool DisplayNamed()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace platform
