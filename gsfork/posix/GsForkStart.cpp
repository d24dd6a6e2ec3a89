// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's start, the system's part: its ties to the program that started it, the folder
// it initialises in, and the library file it runs.
#include "gsfork/GsFork.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>

namespace gsfork {

void PrepareProcess()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
}

std::string InitialFolder()
{
    const char* const folder = std::getenv("TMPDIR");
    return folder && folder[0] == '/' ? folder : "";
}

bool LibraryFile(const void* address, uint64_t& device, uint64_t& inode)
{
    Dl_info info{};
    struct stat st {};
    if (dladdr(address, &info) == 0 || !info.dli_fname || stat(info.dli_fname, &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

}  // namespace gsfork
