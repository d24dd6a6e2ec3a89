// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS files of a folder for a conversion without the window: the EPS search's own walk, in
// its name order, into the sub-folders only when asked to.
#pragma once

#include "search/EpsWalk.h"

#include <string>
#include <vector>

class FolderFigures : public search::EpsWalk {
public:
    explicit FolderFigures(bool recursive) : recursive_(recursive) {}

    // The figures of dir (and, when recursive, of the folders below), by absolute path.
    std::vector<std::string> Of(const std::string& dir);

protected:
    bool Stopped() const override { return false; }
    void DirectoryEntered(const std::string&) override {}
    bool FileFound(const std::string& path) override;
    bool Descends() const override { return recursive_; }

private:
    const bool recursive_;
    std::vector<std::string> found_;
};
