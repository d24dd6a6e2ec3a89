// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork: one Ghostscript initialised once through its library, then a child forked for
// every figure, so that each figure starts from the same pristine interpreter and none sees what
// another did. The conversion run starts it, never the window's process.
//
//   vellora-gs-fork MEMORY-LIMIT TIME-LIMIT GS-WORD...
//       MEMORY-LIMIT: the most bytes a figure's copy may take; TIME-LIMIT: the most seconds it may
//       run (0: no limit); GS-WORD...: the words a per-file Ghostscript would get, without its
//       output file and its input
// Initialises in its temporary folder (TMPDIR), where its device writes until a child points it
// at a figure's file. Writes "ready REVISION DEVICE INODE" (the library file it runs) once
// initialised, then reads "ID<TAB>FOLDER<TAB>INPUT<TAB>OUTPUT" lines and answers "ID EXIT-CODE"
// when that figure's child has ended (124 for one it ended at the time limit). Only this
// program's processes write to the answer pipe:
// what a child prints goes to the file vellora.gs-output in its own folder, its first 64 KiB.
// The end of its input, or of the program that started it, ends every child at once.
#include "platform/posix/GsFork.h"

#include <ghostscript/iapi.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the initialised interpreter's device writes, in the folder it starts in.
const char* const kInitialOutputName = "vellora.init.pdf";

// The library this process runs, as the file it was loaded from.
bool LibraryFile(struct stat& st)
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&gsapi_revision), &info) != 0 && info.dli_fname &&
           stat(info.dli_fname, &st) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 4)
        return 2;
    const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
    const unsigned seconds = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    signal(SIGPIPE, SIG_IGN);

    void* gs = nullptr;   // must be null: any other value is taken for an instance
    if (gsapi_new_instance(&gs, nullptr) < 0)
        return 1;
    gsapi_set_stdio(gs, gsfork::NoInput, gsfork::WriteCapped, gsfork::WriteCapped);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    // The device the words name opens here, writing a file in the folder this process starts in
    // (its temporary folder); each child points it at its own figure's file before the figure runs.
    const char* const folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/')
        return 2;
    std::vector<std::string> words(argv + 3, argv + argc);
    words.push_back(std::string("-sOutputFile=") + folder + "/" + kInitialOutputName);
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    if (gsapi_init_with_args(gs, static_cast<int>(pointers.size()), pointers.data()) < 0)
        return 1;
    gsapi_revision_t revision{};
    struct stat library {};
    if (gsapi_revision(&revision, sizeof revision) != 0 || !LibraryFile(library))
        return 1;
    if (!gsfork::WriteAll(1, "ready " + std::to_string(revision.revision) + " " + std::to_string(library.st_dev) + " " +
                         std::to_string(library.st_ino) + "\n"))
        return 1;
    return gsfork::ServeFigures(gs, {limit, seconds});
}
