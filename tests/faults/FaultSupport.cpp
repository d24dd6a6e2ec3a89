// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/FaultSupport.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace faults {

namespace {

// A path for the shell that mounts: under Wine the mount is made on the Linux side.
std::string Quoted(const std::string& path)
{
    return testutil::ShellPath(path);
}

}  // namespace

std::string WhyNoMount()
{
#ifdef _WIN32
    if (!testutil::UnderWine())
        return "a small file system is made by mounting a tmpfs on the Linux side of Wine";
#else
    if (geteuid() != 0)
        return "mounting a test file system needs root";
#endif
    static const std::string probe = [] {
        testutil::TempDir dir;
        int rc = 0;
        testutil::Shell("mount -t tmpfs -o size=16k tmpfs " + Quoted(dir.Path()) + " 2>&1", &rc);
        if (rc != 0)
            return std::string("mount -t tmpfs is not permitted here");
        testutil::Shell("umount " + Quoted(dir.Path()));
        return std::string();
    }();
    return probe;
}

Tmpfs::Tmpfs(const std::string& size)
    : path_(base_ / "fs")
{
    std::filesystem::create_directory(path_);
    int rc = 0;
    testutil::Shell("mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs " + Quoted(path_) + " 2>&1", &rc);
    mounted_ = rc == 0;
}

Tmpfs::~Tmpfs()
{
    if (mounted_)
        testutil::Shell("umount -l " + Quoted(path_) + " 2>&1");
}

void Tmpfs::RemountReadOnly()
{
    int rc = 0;
    const std::string out = testutil::Shell("mount -o remount,ro " + Quoted(path_) + " 2>&1", &rc);
    if (rc != 0)
        throw std::runtime_error("remount read-only failed: " + out);
}

std::string SimpleEps(int left, int bottom, int width, int height)
{
    const std::string l = std::to_string(left), b = std::to_string(bottom);
    const std::string r = std::to_string(left + width), t = std::to_string(bottom + height);
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + l + " " + b + " " + r + " " + t +
           "\n%%EndComments\n0 0 1 setrgbcolor\n" + l + " " + b + " moveto " + r + " " + b + " lineto " + r +
           " " + t + " lineto " + l + " " + t + " lineto closepath fill\nshowpage\n%%EOF\n";
}

std::string EpsWithLargePdf(int strokes)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n"
           "/seed 1 def\n/r { seed 1103515245 mul 12345 add 2147483647 and /seed exch def seed 200 mod } def\n"
           "0.01 setlinewidth\n0 1 " + std::to_string(strokes) +
           " { pop r r moveto r r lineto stroke } for\nshowpage\n%%EOF\n";
}

std::string SlowEps(int seconds)
{
    // About 30 million empty loop passes take a second in Ghostscript 10 on this machine.
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n%%EndComments\n0 1 " +
           std::to_string(30000000LL * seconds) + " { pop } for\n10 10 100 50 rectfill\nshowpage\n%%EOF\n";
}

std::string PaddedEps(size_t size)
{
    std::string eps = SimpleEps(0, 0, 50, 50);
    const std::string line = "% " + std::string(76, 'p') + "\n";
    while (eps.size() < size)
        eps += line;
    return eps;
}

std::string PdfPageSize(const std::string& pdfPath)
{
    int rc = 0;
    const std::string out = testutil::Shell("pdfinfo " + testutil::ShellPath(pdfPath) + " 2>/dev/null", &rc);
    if (rc != 0)
        return {};
    const size_t at = out.find("Page size:");
    if (at == std::string::npos)
        return {};
    size_t start = out.find_first_not_of(' ', at + 10);
    const size_t stop = out.find(" pts", start);
    return out.substr(start, stop - start);
}

std::string ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(testutil::FsPath(path), ec))
        names.push_back(testutil::Utf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names)
        joined += (joined.empty() ? "" : " ") + n;
    return joined;
}

}  // namespace faults
