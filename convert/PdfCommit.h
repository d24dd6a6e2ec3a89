// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a finished PDF beside its EPS under its final name, whole or not at all: copied into a new
// file of the program's own, flushed to disk, then renamed onto the final name in one step.
#pragma once

#include "platform/OpenFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace pdfcommit {

// What a commit lets a test see or choose; the program passes none.
struct CommitHooks {
    // Runs right before the named working file is renamed onto the final name: what another
    // program may do meanwhile.
    std::function<void(const std::string& workingPath)> beforeRename;
    // Whether an unnamed working file is tried first (off: the way of file systems that have none).
    bool unnamedFiles = true;
};

// The files a run reads, which none of its PDFs may replace.
class RunInputs {
public:
    void Add(const platform::FileIdentity& file);
    bool Holds(const platform::FileIdentity& file) const;

private:
    std::set<std::pair<uint64_t, uint64_t>> files_;
};

// What a PDF put in place must never replace: the EPS it was made from and, when given, every
// other input of its run.
struct Kept {
    Kept(const platform::FileIdentity& epsFile = {}, const RunInputs* runInputs = nullptr)
        : eps(epsFile), run(runInputs)
    {
    }
    platform::FileIdentity eps;
    const RunInputs* run;
};

// Whether a conversion may put its PDF at pdfPath: nothing is there, or a regular file that is
// writable, is none of the files kept, and holds no PostScript (a figure, which a PDF of another
// one must never replace: --outfile=other.eps).
bool MayReplace(const std::string& pdfPath, const Kept& kept);
// Why a PDF at pdfPath may not be replaced, where there is more to say than its name: the
// system's reason (it is write-protected), or that it holds PostScript or is a figure of the run;
// empty otherwise.
std::string WhyNotReplace(const std::string& pdfPath, const Kept& kept);
// Why a PDF that may not be replaced is read-only, when it is as its EPS is: it took the EPS's
// attributes. The explanation, with how to convert it, for the message about it; empty otherwise.
std::string ReadOnlyLikeItsEpsText(const std::string& epsPath, const std::string& pdfPath);

// A PDF copied whole into a file of the program's own in the folder of its final name, with its
// attributes, and on the disk: what is left of a commit is putting it in place, in one step.
class PreparedPdf {
public:
    explicit PreparedPdf(CommitHooks hooks = {});
    ~PreparedPdf();   // a file not put in place goes
    PreparedPdf(PreparedPdf&&) noexcept;
    PreparedPdf& operator=(PreparedPdf&&) noexcept;

    // Copies pdf (from its start) for pdfPath. unnamedOnly: only into a file without a name, which
    // leaves nothing behind if the program is killed meanwhile; false when there is none.
    bool Prepare(platform::File& pdf, const std::string& pdfPath, uint32_t attributes, bool unnamedOnly);
    bool IsReady() const { return work_ != nullptr; }
    // The system's reason for the last step that failed ("No space left on device"), if any.
    const std::string& Reason() const { return reason_; }
    // Puts the copy under pdfPath, replacing what is there if MayReplace says so. The copy is gone
    // afterwards either way.
    bool Place(const std::string& pdfPath, const Kept& kept);

private:
    class Working;
    CommitHooks hooks_;
    std::unique_ptr<Working> work_;
    std::string reason_;
};

// Copies pdf to pdfPath with the attributes given. False, with any earlier PDF as it was and no
// working file left behind, when any step fails or the earlier PDF may not be replaced; then
// reason, if given, is the system's reason where there is one.
bool Commit(platform::File& pdf, const std::string& pdfPath, uint32_t attributes, const Kept& kept,
            std::string* reason = nullptr, const CommitHooks& hooks = {});

}  // namespace pdfcommit
