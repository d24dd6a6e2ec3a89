// SPDX-License-Identifier: GPL-3.0-or-later
// The layer order as docs/CONTRIBUTING.md states it, held against every include of the program's
// sources; and the check itself on small trees of its own, with the includes it must refuse (a
// wrong-way include cannot be committed to show it).
#include "tests/layers/LayerCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Reads the document in the source tree itself, at the path the build passes in, so an edited
// table takes effect here without a change to the tests.
layercheck::Table ProgramsTable()
{
    return layercheck::ReadTable(testutil::ReadFile(testutil::PathIn(VELLORA_SOURCE_DIR, "docs/CONTRIBUTING.md")));
}

// Makes one text of the list, so a failed comparison shows all findings at once and an empty list
// equals "".
std::string Joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A table as CONTRIBUTING writes one, in text around it.
std::string TableText(const std::string& rows)
{
    return "The order.\n\n<!-- layers: begin -->\n| layer | folders | library | builds on |\n|---|---|---|---|\n" + rows +
           "<!-- layers: end -->\n\nMore text.\n";
}

// The rows cover the three kinds of place: plain folders, a folder under any parent, and a single
// file inside another row's folder. `top` reaches `low` by two ways, through `mid` and through
// `side`.
const char* const kRows = "| `low` | `low/` | `lib_low` | |\n"
                          "| `mid` | `mid/` | `lib_mid` | `low` |\n"
                          "| `side` | `side/` | `lib_side` | `low` |\n"
                          "| `top` | `top/` | `lib_top` | `mid`, `side` |\n"
                          "| `gui` | `*/ui/` | `lib_gui` (and more) | `top` |\n"
                          "| `program` | `top/main.cpp` | `prog` | `gui` |\n";

void WriteIncluding(const testutil::TempDir& dir, const std::string& name, const Lines& includes)
{
    std::string text = "// SPDX-License-Identifier: GPL-3.0-or-later\n";
    for (const std::string& included : includes)
        text += "#include \"" + included + "\"\n";
    dir.Write(name, text + "\n#include <string>\n");
}

TEST(Layers, TheProgramsIncludesKeepToTheOrder)
{
    const layercheck::Table table = ProgramsTable();
    EXPECT_EQ(Joined(table.errors), "");
    // Files in no layer are passed over, so a table that lost most of its rows would leave little
    // to find. The row count is required before an empty result means anything.
    ASSERT_GE(table.layers.size(), 10u);
    EXPECT_EQ(Joined(layercheck::CheckTree(VELLORA_SOURCE_DIR, table)), "");
}

TEST(Layers, AWrongWayIncludeInTheProgramsLayoutIsFound)
{
    testutil::TempDir dir;
    WriteIncluding(dir, "formats/EpsRewrite.cpp", {"formats/EpsRewrite.h", "formats/EpsSection.h", "app/ui/main.h"});
    WriteIncluding(dir, "cli/ConvertCommand.cpp", {"cli/ConvertCommand.h", "app/Arguments.h", "convert/CnvThread.h"});
    WriteIncluding(dir, "config/Settings.h", {"ghostscript/ConversionSettings.h", "convert/CnvThread.h"});
    WriteIncluding(dir, "app/vellora-window.cpp", {"app/ui/main.h", "cli/ConvertCommand.h", "platform/Terminal.h"});
    // The command line's entry loads no windows.
    WriteIncluding(dir, "app/vellora.cpp", {"app/Answers.h", "app/ui/main.h"});
    // A target in no layer is a finding when the including file has a layer. A file that has none
    // itself is not read at all.
    WriteIncluding(dir, "app/ui/main.cpp", {"preview/ui/Preview.h", "search/ui/FindIt.h", "tests/support/TempDir.h"});
    EXPECT_EQ(Joined(layercheck::CheckTree(dir.Path(), ProgramsTable())),
              "app/ui/main.cpp:4: includes tests/support/TempDir.h, which is in no layer\n"
              "app/vellora.cpp:3: includes app/ui/main.h (gui), not below program\n"
              "cli/ConvertCommand.cpp:3: includes app/Arguments.h (app), not below cli\n"
              "config/Settings.h:3: includes convert/CnvThread.h (convert), not below config\n"
              "formats/EpsRewrite.cpp:4: includes app/ui/main.h (gui), not below formats\n");
}

TEST(Layers, EachFileBelongsToItsClosestRowAndIncludesOnlyWhatIsBelow)
{
    const layercheck::Table table = layercheck::ReadTable(TableText(kRows));
    ASSERT_EQ(Joined(table.errors), "");
    // `top/main.cpp` is named as a file and leaves `top`, while `top/main.h` beside it stays. The
    // bare "low" has no part below the folder and belongs nowhere.
    const struct {
        const char* path;
        const char* layer;
    } places[] = {
        {"low/a.h", "low"}, {"low/sub/b.cpp", "low"}, {"top/ui/w.cpp", "gui"}, {"mid/ui/v.h", "gui"},
        {"top/main.cpp", "program"}, {"top/main.h", "top"}, {"other/x.cpp", ""}, {"low", ""},
    };
    for (const auto& place : places)
        EXPECT_EQ(layercheck::LayerOf(table, place.path), place.layer) << place.path;

    testutil::TempDir dir;
    WriteIncluding(dir, "low/a.cpp", {"low/a.h", "mid/b.h"});                       // upward
    WriteIncluding(dir, "mid/b.cpp", {"mid/b.h", "low/a.h", "mid/ui/v.h"});         // windowless on a window
    WriteIncluding(dir, "side/s.cpp", {"low/a.h", "mid/b.h"});                      // a sibling
    // Everything here is in order: `low` is reached through `mid` and `side` though the row of
    // `top` does not name it, and the last include is of the same layer.
    WriteIncluding(dir, "top/c.cpp", {"low/a.h", "mid/b.h", "side/s.h", "top/main.h"});
    WriteIncluding(dir, "top/ui/w.cpp", {"mid/ui/v.h", "top/c.h", "low/a.h"});      // windows with windows
    WriteIncluding(dir, "top/main.cpp", {"top/ui/w.h", "top/c.h"});
    WriteIncluding(dir, "top/other.cpp", {"top/main.cpp"});                          // the program's entry
    WriteIncluding(dir, "build/low/x.cpp", {"top/c.h"});
    dir.Write("build/CMakeCache.txt", "");                                           // a build tree: not read
    WriteIncluding(dir, ".hidden/low/y.cpp", {"top/c.h"});
    WriteIncluding(dir, "notes/z.cpp", {"top/c.h"});                                 // in no layer: not held
    // Four findings from ten files: the others keep to the order, lie in a folder that is passed
    // over, or have no layer.
    EXPECT_EQ(Joined(layercheck::CheckTree(dir.Path(), table)),
              "low/a.cpp:3: includes mid/b.h (mid), not below low\n"
              "mid/b.cpp:4: includes mid/ui/v.h (gui), not below mid\n"
              "side/s.cpp:3: includes mid/b.h (mid), not below side\n"
              "top/other.cpp:2: includes top/main.cpp (program), not below top\n");
}

TEST(Layers, ATableThatStatesNoOrderIsRefused)
{
    // In the second case `mid` building on `low` gives no error, because `low` is already in the
    // table when that row is read; one message is expected, not two.
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"no table", "| `low` | `low/` | `lib` | |\n", "no table of layers\n"},
        {"a row on one below it", TableText("| `low` | `low/` | `l` | `mid` |\n| `mid` | `mid/` | `m` | `low` |\n"),
         "layer low builds on mid, which is no layer above it\n"},
        {"a row on itself", TableText("| `low` | `low/` | `l` | `low` |\n"),
         "layer low builds on low, which is no layer above it\n"},
        {"a name twice", TableText("| `low` | `low/` | `l` | |\n| `low` | `lib/` | `k` | |\n"),
         "layer low is named twice\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(layercheck::ReadTable(c.text).errors), c.error) << c.what;
}

}  // namespace
