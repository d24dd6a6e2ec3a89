// SPDX-License-Identifier: GPL-3.0-or-later
// Installing for real: into a fresh prefix, checked by the desktop's own validators, and as a
// Debian package built by CPack and read back with dpkg-deb.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBuild = VELLORA_BUILD_ROOT;
const char* const kIconSizes[] = {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"};

// Every file an install puts down, below its prefix.
std::set<std::string> ExpectedFiles()
{
    std::set<std::string> files = {
        "bin/vellora",
        "share/man/man1/vellora.1.gz",
        "share/applications/vellora.desktop",
        "share/metainfo/org.example.vellora.metainfo.xml",
        "share/icons/hicolor/scalable/apps/vellora.svg",
        "share/doc/vellora/copyright",
        "share/doc/vellora/changelog.gz",
    };
    for (const char* size : kIconSizes)
        files.insert(std::string("share/icons/hicolor/") + size + "/apps/vellora.png");
#ifdef VELLORA_INSTALLS_GS_FORK
    files.insert("libexec/vellora/vellora-gs-fork");   // where the program looks for it
#endif
    return files;
}

std::set<std::string> FilesBelow(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory())
            files.insert(fs::relative(e.path(), root).string());
    }
    return files;
}

// Runs a command, its standard error with its output.
std::string RunCommand(const std::string& command, int& status)
{
    return testutil::Shell(command + " 2>&1", &status);
}

std::string Field(const std::string& control, const std::string& name)
{
    std::istringstream lines(control);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = " " + name + ": ";
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    }
    return {};
}

}  // namespace

TEST(Install, PutsTheProgramItsMenuEntryIconsAndMetainfoUnderThePrefix)
{
    testutil::TempDir temp;
    const std::string prefix = temp / "prefix";
    int status = -1;
    const std::string log = RunCommand("cmake --install '" + kBuild + "' --prefix '" + prefix + "'", status);
    ASSERT_EQ(0, status) << log;
    EXPECT_EQ(ExpectedFiles(), FilesBelow(prefix));
    EXPECT_NE(fs::perms::none, fs::status(prefix + "/bin/vellora").permissions() & fs::perms::others_exec);

    const std::string entry = RunCommand("desktop-file-validate '" + prefix + "/share/applications/vellora.desktop'", status);
    EXPECT_EQ(0, status) << entry;
    EXPECT_EQ("", entry) << "no error, warning or hint";
    const std::string metainfo =
        RunCommand("appstreamcli validate --pedantic '" + prefix + "/share/metainfo/org.example.vellora.metainfo.xml'", status);
    EXPECT_EQ(0, status) << metainfo;
    // The tree as a whole: the metainfo's launchable is the desktop entry beside it.
    const std::string tree = RunCommand("appstreamcli validate-tree --pedantic '" + prefix + "'", status);
    EXPECT_EQ(0, status) << tree;

    const std::string version = RunCommand("env -u DISPLAY -u QT_QPA_PLATFORM '" + prefix + "/bin/vellora' --version", status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, version.rfind("vellora 3.0\n", 0)) << version;
    // The installed program starts and keeps running (its first start waits in the New dialog).
    const std::string started = RunCommand("cd '" + temp.Path() + "' && QT_QPA_PLATFORM=offscreen timeout 3 '" + prefix + "/bin/vellora'", status);
    EXPECT_EQ(124, status) << "ended before it was stopped: " << started;
}

// The manual page reads without a warning and tells of every option of a conversion without the
// window, as --help does.
TEST(Install, TheManualPageDescribesTheConversionWithoutTheWindow)
{
    testutil::TempDir temp;
    const std::string prefix = temp / "prefix";
    int status = -1;
    const std::string log = RunCommand("cmake --install '" + kBuild + "' --prefix '" + prefix + "'", status);
    ASSERT_EQ(0, status) << log;
    const std::string page = prefix + "/share/man/man1/vellora.1.gz";
    const std::string warnings =
        RunCommand("zcat '" + page + "' | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8", status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("", warnings);
    const std::string text = RunCommand("LC_ALL=C.UTF-8 MANWIDTH=100 man -l '" + page + "' | col -b", status);
    EXPECT_EQ(0, status) << text;
    for (const char* option : {"--convert", "--outfile=FILE", "--recursive", "--newer", "--jobs=N", "--engine=ENGINE",
                               "--timeout=SECONDS", "--box=BOX", "--no-server", "--config=FILE", "--quiet", "EXIT STATUS", "%.pdf: %.eps", "program@epstopdf"})
        EXPECT_NE(std::string::npos, text.find(option)) << option;
}

TEST(Install, DebianPackageHoldsTheInstallAndItsDependencies)
{
    testutil::TempDir temp;
    int status = -1;
    const std::string log = RunCommand("cpack --config '" + kBuild + "/CPackConfig.cmake' -B '" + temp.Path() + "'", status);
    ASSERT_EQ(0, status) << log;
    const std::string arch = testutil::Shell("dpkg --print-architecture");
    const std::string deb = temp / ("vellora_3.0_" + arch.substr(0, arch.find('\n')) + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << log;

    const std::string control = RunCommand("dpkg-deb -I '" + deb + "'", status);
    ASSERT_EQ(0, status) << control;
    EXPECT_EQ("vellora", Field(control, "Package"));
    EXPECT_EQ("3.0", Field(control, "Version"));
    EXPECT_EQ(arch.substr(0, arch.find('\n')), Field(control, "Architecture"));
    EXPECT_EQ("graphics", Field(control, "Section"));
    EXPECT_EQ("The VELLORA developers <vellora@example.org>", Field(control, "Maintainer"));
    EXPECT_EQ("", Field(control, "Homepage")) << "no home page that leads nowhere";
    const std::string depends = Field(control, "Depends");
    for (const char* dependency : {"ghostscript", "qt6-qpa-plugins", "libqt6widgets6 (", "libqt6gui6 (", "libqt6core6 (", "libc6 ("})
        EXPECT_NE(std::string::npos, depends.find(dependency)) << dependency << " in " << depends;

    const std::string contents = RunCommand("dpkg-deb -c '" + deb + "'", status);
    ASSERT_EQ(0, status) << contents;
    std::set<std::string> files;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        const std::string path = line.substr(line.find("./"));
        EXPECT_EQ(0u, path.rfind("./usr/", 0)) << path;
        if (line[0] != 'd')
            files.insert(path.substr(std::string("./usr/").size()));
        if (path == "./usr/bin/vellora") {
            EXPECT_EQ(0u, line.rfind("-rwxr-xr-x root/root", 0)) << line;
        }
    }
    EXPECT_EQ(ExpectedFiles(), files);
    const std::string copyright = RunCommand("dpkg-deb --fsys-tarfile '" + deb + "' | tar -xOf - ./usr/share/doc/vellora/copyright", status);
    EXPECT_NE(std::string::npos, copyright.find("License: GPL-3.0-or-later"));
    EXPECT_NE(std::string::npos, copyright.find("/usr/share/common-licenses/GPL-3"));

    // Debian's own checker: no error, and none of the warnings a package of ours must not have.
    RunCommand("command -v lintian", status);
    if (status != 0) {
        GTEST_SKIP() << "lintian is not installed (scripts/setup.sh installs it)";
    }
    const std::string lint = RunCommand("lintian --tag-display-limit 0 '" + deb + "'", status);
    std::istringstream hints(lint);
    for (std::string line; std::getline(hints, line);) {
        EXPECT_NE(0u, line.rfind("E: ", 0)) << line;
        for (const char* warning : {"no-changelog", "copyright-without-copyright-notice", "no-manual-page", "manpage-"})
            EXPECT_EQ(std::string::npos, line.find(warning)) << line;
    }
}

// The menu entry claims only the files the program opens: EPS, not every PostScript file.
TEST(Install, TheMenuEntryAndTheMetainfoClaimOnlyEps)
{
    const std::set<std::string> eps = {"image/x-eps", "image/eps", "application/eps", "application/x-eps"};
    const std::string entry = testutil::ReadFile(VELLORA_PACKAGING_DIR "/vellora.desktop");
    const size_t start = entry.find("\nMimeType=");
    ASSERT_NE(std::string::npos, start);
    std::set<std::string> claimed;
    std::istringstream types(entry.substr(start + 10, entry.find('\n', start + 1) - start - 10));
    for (std::string type; std::getline(types, type, ';');)
        claimed.insert(type);
    EXPECT_EQ(eps, claimed);
    const std::string metainfo = testutil::ReadFile(VELLORA_PACKAGING_DIR "/org.example.vellora.metainfo.xml");
    std::set<std::string> provided;
    for (size_t at = metainfo.find("<mediatype>"); at != std::string::npos; at = metainfo.find("<mediatype>", at + 1)) {
        const size_t from = at + std::string("<mediatype>").size();
        provided.insert(metainfo.substr(from, metainfo.find('<', from) - from));
    }
    EXPECT_EQ(eps, provided);
    EXPECT_EQ(std::string::npos, metainfo.find("example.org")) << "no address that leads nowhere";
}
