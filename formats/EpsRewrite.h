// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the temporary EPS whose page is exactly the figure's bounding box, with the figure
// moved to the page's origin. Knows nothing of windows: the worker hands in its hooks.
#pragma once

#include "platform/OpenFiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What came of a rewrite: the temporary EPS is written (Ok), or why not. Whoever runs the rewrite
// tells its user in its own words.
enum class RewriteResult {
    Ok,
    TooLarge,                   // the file is 2 GiB or larger
    CannotCreateStreamedTemp,   // the streamed route found no room for the temporary file
    CannotOpen,
    NoBox,
    CorruptBox,
    CannotWriteTemp,
    NoPostScript,               // a binary EPS whose PostScript section is not where its header says
    Unexpected,                 // a read broke, or the box does not fit the numbers of a page
};

// Which of a figure's box comments gives its page; a deferred one ("(atend)") is taken from the
// trailer as the declared box is. Declared: the integer %%BoundingBox. HiRes: the
// %%HiResBoundingBox when the figure has one that reads, else the declared box. Exact: the
// %%ExactBoundingBox, else as HiRes. The declared box is there in every case.
enum class BoxComment { Declared, HiRes, Exact };

// A box in the figure's own points; its page is as wide and high, the box's first corner at 0 0.
struct PageBox {
    double left = 0, bottom = 0, right = 0, top = 0;
    double Width() const { return right > left ? right - left : left - right; }
    double Height() const { return top > bottom ? top - bottom : bottom - top; }
};

// What the rewrite needs of whoever runs it.
struct RewriteHooks {
    std::function<void()> SyncPoint;   // called before every read: paces the worker
    std::function<bool()> Cancelled;   // asked after every read
};

class EpsRewrite {
public:
    static constexpr int64_t kWholeFileLimit = 1048576;    // larger sections are streamed
    static constexpr int64_t kSizeLimit = 2147483648;      // larger files are refused
    static constexpr size_t kWindow = 1024;                // streamed: where the box is looked for
    static constexpr size_t kChunk = 1048576;              // bytes per read

    enum class Route { BySize, WholeFile, Streamed };

    explicit EpsRewrite(RewriteHooks hooks, size_t chunkSize = kChunk);

    // The comment whose box gives the page: the declared one unless chosen.
    void UseBox(BoxComment comment) { comment_ = comment; }
    // The page is this whole-point box in the figure's points (its drawing's, say), whatever
    // the comments give; the figure still needs its declared box.
    void UseBox(const PageBox& box) { given_ = box; hasGiven_ = true; }

    // Writes the temporary EPS for the open EPS file as a new file tempPath, which must be free.
    // Nothing is reported here.
    RewriteResult Prepare(platform::File& eps, const std::string& tempPath, Route route = Route::BySize);
    // The same for the EPS at epsPath, which is read only if it is a regular file.
    RewriteResult Prepare(const std::string& epsPath, const std::string& tempPath, Route route = Route::BySize);

    // The temporary file's name (for messages).
    const std::string& TempEpsPath() const { return tempPath_; }
    // True when this rewrite created the temporary file (whoever runs it deletes it).
    bool CreatedTemp() const { return createdTemp_; }

    // The declared box, and the page the rewrite gave the figure (from the box chosen).
    int32_t BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;
    PageBox Page;

    // CR LF, lone CR and lone LF all become CR LF.
    static std::string NormaliseLineBreaks(const std::string& text);

    class Impl;

private:
    RewriteHooks hooks_;
    size_t chunk_;
    std::string tempPath_;
    bool createdTemp_ = false;
    BoxComment comment_ = BoxComment::Declared;
    PageBox given_;
    bool hasGiven_ = false;
};
