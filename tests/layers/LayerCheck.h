// SPDX-License-Identifier: GPL-3.0-or-later
// The check of the layer order: the table of layers read from the text that states it
// (docs/CONTRIBUTING.md, between its "layers:" markers), and every include of a source tree held
// against it. A file belongs to the row whose folder names it most closely: a row's file before
// its folders, a deeper folder (such as */ui/) before a shallower one. An include may name a file
// of its own layer or of a layer below: one the layer builds on, or one those build on.
#pragma once

#include <string>
#include <vector>

namespace layercheck {

struct Layer {
    std::string name;
    std::vector<std::string> places;     // folders ("convert/", "*/ui/") and files ("app/vellora.cpp")
    std::vector<std::string> buildsOn;   // names of rows above this one in the table
};

struct Table {
    std::vector<Layer> layers;           // bottom up
    std::vector<std::string> errors;     // what is wrong with the table itself
};

// The table of layers in text; an error for a table that is missing, a row that builds on no row
// above it, or a name given twice.
Table ReadTable(const std::string& text);

// The layer a path (relative to the tree's root, with "/") belongs to; empty when none.
std::string LayerOf(const Table& table, const std::string& path);

// Whether a file of layer from may include a file of layer to.
bool MayInclude(const Table& table, const std::string& from, const std::string& to);

// Every include against the order in the tree at root, one line each:
// "formats/EpsRewrite.cpp:3: includes app/ui/main.h (gui), not below formats". Folders holding a
// build (a CMakeCache.txt) and hidden ones are passed over.
std::vector<std::string> CheckTree(const std::string& root, const Table& table);

}  // namespace layercheck
