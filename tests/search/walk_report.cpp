// SPDX-License-Identifier: GPL-3.0-or-later
// Walks one folder as the EPS search does and prints each folder entered and each file found, a
// line each ("dir PATH", "file PATH"). A test runs it as another user, where root's rights would
// hide what an unreadable folder does.
#include "tests/search/RecordingEpsWalk.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_report FOLDER\n");
        return 2;
    }
    testutil::RecordingEpsWalk walk;
    walk.SearchDirectory(argv[1]);
    for (const auto& d : walk.dirs)
        std::printf("dir %s\n", d.c_str());
    for (const auto& f : walk.files)
        std::printf("file %s\n", f.c_str());
    return 0;
}
