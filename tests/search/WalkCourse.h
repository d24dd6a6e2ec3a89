// SPDX-License-Identifier: GPL-3.0-or-later
// What a walk over a real folder tree should yield, in the order the walks take each folder's
// names: a test names each folder's wanted files and entered sub-folders, the names the order.
#pragma once

#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// The names of a folder by name: letters A to Z folded to small ones, then byte by byte; names
// that fold alike by their raw bytes.
inline std::vector<std::string> NameOrder(const std::string& dir)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& e : std::filesystem::directory_iterator(FsPath(dir))) {
        const std::string name = Utf8(e.path().filename());
        std::string folded = name;
        for (char& c : folded)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        keyed.emplace_back(folded, name);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> names;
    for (const auto& [folded, name] : keyed)
        names.push_back(name);
    return names;
}

// What one folder of a tree should give: its wanted files and the sub-folders entered.
struct FolderCourse {
    std::set<std::string> files;
    std::set<std::string> subdirs;
};
// Folders by their path below the walk's root ("" for the root itself).
using TreeCourse = std::map<std::string, FolderCourse>;

// Each folder's files by name, then its entered sub-folders by name, depth first.
inline void ExpectedCourse(const std::string& dir, const std::string& rel, const TreeCourse& tree,
                           std::vector<std::string>& dirs, std::vector<std::string>& files)
{
    dirs.push_back(dir);
    const FolderCourse& here = tree.at(rel);
    const std::vector<std::string> order = NameOrder(dir);
    for (const std::string& name : order) {
        if (here.files.count(name))
            files.push_back(PathIn(dir, name));
    }
    for (const std::string& name : order) {
        if (here.subdirs.count(name))
            ExpectedCourse(PathIn(dir, name), rel.empty() ? name : rel + "/" + name, tree, dirs, files);
    }
}

}  // namespace testutil
