// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search's walk with a recorder in place of the window: what it entered and found.
#pragma once

#include "search/EpsWalk.h"

#include <functional>
#include <string>
#include <vector>

namespace testutil {

class RecordingEpsWalk : public search::EpsWalk {
public:
    bool includeSubdirs = true;
    bool stop = false;
    std::function<void(const std::string&)> onFile;
    std::vector<std::string> dirs;
    std::vector<std::string> files;

protected:
    bool Stopped() const override { return stop; }
    void DirectoryEntered(const std::string& dir) override { dirs.push_back(dir); }
    bool FileFound(const std::string& path) override
    {
        files.push_back(path);
        if (onFile)
            onFile(path);
        return true;
    }
    bool Descends() const override { return includeSubdirs; }
};

}  // namespace testutil
