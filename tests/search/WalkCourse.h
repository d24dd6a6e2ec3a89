// What a walk over a real folder tree should yield, in the order the file system lists each
// folder: a test names each folder's wanted files and entered sub-folders, the file system the order.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testutil {

// The names of a folder in the order the file system keeps them.
inline std::vector<std::string> ListingOrder(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// What one folder of a tree should give: its wanted files and the sub-folders entered.
struct FolderCourse {
    std::set<std::string> files;
    std::set<std::string> subdirs;
};
// Folders by their path below the walk's root ("" for the root itself).
using TreeCourse = std::map<std::string, FolderCourse>;

// Each folder's files in listing order, then its entered sub-folders in listing order, depth first.
inline void ExpectedCourse(const std::string& dir, const std::string& rel, const TreeCourse& tree,
                           std::vector<std::string>& dirs, std::vector<std::string>& files)
{
    dirs.push_back(dir);
    const FolderCourse& here = tree.at(rel);
    const std::vector<std::string> order = ListingOrder(dir);
    for (const std::string& name : order) {
        if (here.files.count(name))
            files.push_back(dir + "/" + name);
    }
    for (const std::string& name : order) {
        if (here.subdirs.count(name))
            ExpectedCourse(dir + "/" + name, rel.empty() ? name : rel + "/" + name, tree, dirs, files);
    }
}

}  // namespace testutil
