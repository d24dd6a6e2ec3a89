// SPDX-License-Identifier: GPL-3.0-or-later
// What the fault tests share: small and read-only file systems mounted for one test, and EPS
// figures made to order.
#pragma once

#include "tests/support/TempDir.h"

#include <string>

namespace faults {

// A tmpfs of a given size mounted on a fresh folder for the life of the object. Root only (CI
// runs as root, which ignores permission bits; a full or read-only file system it cannot ignore).
class Tmpfs {
public:
    explicit Tmpfs(const std::string& size);   // "256k", "1m"
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return testutil::PathIn(path_, name); }
    void RemountReadOnly();

private:
    testutil::TempDir base_;
    std::string path_;
    bool mounted_ = false;
};

// Why mounting is impossible here (not root, no mount), or empty when it works.
std::string WhyNoMount();

// A one-page EPS of width x height points at the given offset, drawing a filled square.
std::string SimpleEps(int left, int bottom, int width, int height);
// An EPS whose PDF is large (tens of thousands of random strokes) while the EPS is tiny.
std::string EpsWithLargePdf(int strokes);
// An EPS that keeps Ghostscript busy for about the given seconds before it draws.
std::string SlowEps(int seconds);
// An EPS padded with a comment block to at least the given size.
std::string PaddedEps(size_t size);

// The page size pdfinfo reports ("W x H"), or empty when the file is no readable PDF.
std::string PdfPageSize(const std::string& pdfPath);
// Names of the entries of a folder, sorted.
std::string ListFolder(const std::string& path);

}  // namespace faults
