// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/layers/LayerCheck.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace layercheck {

namespace {

// Turns a Markdown table into a list of layers and holds the quoted includes of a source tree
// against it. ReadTable cuts the text between the two markers and passes its rows to AddRow, which
// notes what is wrong in the table's errors and carries on. CheckTree walks the folders and asks
// LayerOf for each source file's layer; CheckFile then looks up the layer of each included path
// the same way and asks MayInclude about the pair. The table must be read first, as the later
// steps take it as it is, errors or not.
const char* const kBegin = "<!-- layers: begin";
const char* const kEnd = "<!-- layers: end -->";

// The backticked words of a table cell.
std::vector<std::string> Words(const std::string& cell)
{
    std::vector<std::string> words;
    static const std::regex word("`([^`]+)`");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[1]);
    return words;
}

// The bar that opens a row leaves an empty cell 0, so the columns count from 1: "| `mid` | `mid/`
// | `lib_mid` | `low` |" gives five cells, with the name in 1, the places in 2 and the layers
// built on in 4. The closing bar adds no cell.
std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::istringstream in(row);
    for (std::string cell; std::getline(in, cell, '|');)
        cells.push_back(cell);
    return cells;
}

bool Known(const Table& table, const std::string& name)
{
    return std::any_of(table.layers.begin(), table.layers.end(), [&](const Layer& l) { return l.name == name; });
}

void AddRow(Table& table, const std::string& row)
{
    const std::vector<std::string> cells = Cells(row);
    // Cell 4 is read further down, so a row with fewer than five cells is treated as one without a
    // name and goes no further.
    const std::vector<std::string> name = cells.size() > 4 ? Words(cells[1]) : std::vector<std::string>{};
    if (name.size() != 1) {
        table.errors.push_back("a row without one layer's name: " + row);
        return;
    }
    Layer layer{name[0], Words(cells[2]), Words(cells[4])};
    if (Known(table, layer.name))
        table.errors.push_back("layer " + layer.name + " is named twice");
    // The row itself is pushed after this loop, so a layer that builds on itself or on a later row
    // is reported. A table without errors therefore holds no cycle.
    for (const std::string& below : layer.buildsOn) {
        if (!Known(table, below))
            table.errors.push_back("layer " + layer.name + " builds on " + below + ", which is no layer above it");
    }
    table.layers.push_back(std::move(layer));
}

std::vector<std::string> Parts(const std::string& path)
{
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        parts.push_back(part);
    return parts;
}

// How closely a place names path: 0 not at all; a file before every folder, a deeper folder
// before a shallower one.
size_t Closeness(const std::string& place, const std::string& path)
{
    if (place.empty())
        return 0;
    if (place.back() != '/')
        return place == path ? std::string::npos : 0;
    const std::vector<std::string> want = Parts(place), have = Parts(path);
    // A folder needs at least one part more in the path than it has itself: "low/" takes "low/a.h"
    // but not a file called "low".
    if (have.size() <= want.size())
        return 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != "*" && want[i] != have[i])
            return 0;
    }
    return want.size();
}

// Whether the walk enters a folder: no build tree, nothing hidden.
bool Walked(const std::filesystem::path& dir)
{
    const std::string name = testutil::Utf8(dir.filename());
    return !name.empty() && name[0] != '.' && !std::filesystem::exists(dir / "CMakeCache.txt");
}

bool IsSource(const std::filesystem::path& file)
{
    const std::string ext = testutil::Utf8(file.extension());
    return ext == ".h" || ext == ".cpp";
}

// The includes against the order in one file of layer.
void CheckFile(const Table& table, const std::string& root, const std::string& path, const std::string& layer,
               std::vector<std::string>& found)
{
    // Matches the quoted form alone; includes in angle brackets are passed over. Conditions such
    // as #ifdef are not evaluated, so an include for another system is held to the order too.
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::istringstream lines(testutil::ReadFile(testutil::PathIn(root, path)));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, include))
            continue;
        const std::string included = match[1];
        const std::string target = LayerOf(table, included);
        if (target.empty())
            found.push_back(path + ":" + std::to_string(number) + ": includes " + included + ", which is in no layer");
        else if (target != layer && !MayInclude(table, layer, target))
            found.push_back(path + ":" + std::to_string(number) + ": includes " + included + " (" + target +
                            "), not below " + layer);
    }
}

}  // namespace

Table ReadTable(const std::string& text)
{
    Table table;
    const size_t begin = text.find(kBegin), end = text.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        table.errors.push_back("no table of layers");
        return table;
    }
    std::istringstream rows(text.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);) {
        // The heading and the dashes below it do not begin with a backticked cell and so never
        // reach AddRow.
        if (row.rfind("| `", 0) == 0)
            AddRow(table, row);
    }
    if (table.layers.empty())
        table.errors.push_back("a table of layers without rows");
    return table;
}

std::string LayerOf(const Table& table, const std::string& path)
{
    std::string best;
    size_t bestCloseness = 0;
    for (const Layer& layer : table.layers) {
        for (const std::string& place : layer.places) {
            const size_t closeness = Closeness(place, path);
            // Strictly greater: of two equally close places the earlier row keeps the file, and a
            // closeness of 0 leaves the name empty.
            if (closeness > bestCloseness) {
                bestCloseness = closeness;
                best = layer.name;
            }
        }
    }
    return best;
}

bool MayInclude(const Table& table, const std::string& from, const std::string& to)
{
    // The starting layer counts as reached, so a layer may include itself. A name is opened only
    // when it is new to the set, which ends the walk even on a table with a cycle.
    std::set<std::string> reached{from};
    std::vector<std::string> open{from};
    while (!open.empty()) {
        const std::string name = open.back();
        open.pop_back();
        for (const Layer& layer : table.layers) {
            if (layer.name != name)
                continue;
            for (const std::string& below : layer.buildsOn) {
                if (reached.insert(below).second)
                    open.push_back(below);
            }
        }
    }
    return reached.count(to) > 0;
}

std::vector<std::string> CheckTree(const std::string& root, const Table& table)
{
    std::vector<std::string> found;
    const std::filesystem::path top = testutil::FsPath(root);
    std::filesystem::recursive_directory_iterator it(top), end;
    for (; it != end; ++it) {
        if (it->is_directory()) {
            // Stops the walk from going into this folder. The root itself is not put to this
            // question, only the folders below it.
            if (!Walked(it->path()))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !IsSource(it->path()))
            continue;
        std::string path = testutil::Utf8(it->path().lexically_relative(top));
        std::replace(path.begin(), path.end(), '\\', '/');
        const std::string layer = LayerOf(table, path);
        if (!layer.empty())
            CheckFile(table, root, path, layer, found);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace layercheck
