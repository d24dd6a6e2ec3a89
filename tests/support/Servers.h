// SPDX-License-Identifier: GPL-3.0-or-later
// The servers a test's runs leave for later runs: each test program keeps them in a folder of its
// own, so that no test meets a server of the user's or of another test program's, and none outlives
// the program; and what a test sees of them.
#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace testutil {

// This program's folder for servers (XDG_RUNTIME_DIR while the object lives); every server in it
// is ended with the object.
class OwnServersFolder {
public:
    OwnServersFolder();
    ~OwnServersFolder();
    OwnServersFolder(const OwnServersFolder&) = delete;
    OwnServersFolder& operator=(const OwnServersFolder&) = delete;

    const std::string& Path() const { return folder_.Path(); }

private:
    TempDir folder_;
    ScopedEnvironment runtime_;
};

// The process ids of the servers serving a socket in folder (their command line names it), and
// of the processes a process started, grandchildren and further down too.
std::vector<int> ServersIn(const std::string& folder);
std::vector<int> DescendantsOf(int pid);
std::vector<int> ChildrenOf(int pid);
// Ends every server in folder, and waits until they have gone.
void EndServersIn(const std::string& folder);

}  // namespace testutil
