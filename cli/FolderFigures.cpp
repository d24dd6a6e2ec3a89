// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FolderFigures.h"

#include <utility>

// Gathers one folder's figures: SearchDirectory reports each to FileFound, which fills found_,
// emptied first for every call.
std::vector<std::string> FolderFigures::Of(const std::string& dir)
{
    found_.clear();
    SearchDirectory(dir);
    return std::move(found_);
}

bool FolderFigures::FileFound(const std::string& path)
{
    found_.push_back(path);
    return true;
}
