// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/PdfCommit.h"
#include "formats/EpsSection.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"

#include <utility>

namespace pdfcommit {

namespace {

constexpr size_t kRandomLength = 10;
constexpr int kNameAttempts = 20;

// A hidden name beside the final one that nobody can guess: ".fig.pdf.vellora-k3j5h2l1x0".
std::string WorkingName(const std::string& dir, const std::string& name)
{
    return dir + "." + name + ".vellora-" + platform::RandomName(kRandomLength);
}

std::string FolderOf(const std::string& path)
{
    const std::string dir = platform::ExtractFilePath(path);
    return dir.empty() ? "." : dir;
}

// Whether the file at path starts as PostScript does; a file that cannot be read tells nothing.
bool HoldsPostScript(const std::string& path)
{
    platform::File file = platform::OpenRegularFile(path);
    unsigned char head[epssection::kHeadSize];
    const int64_t got = file.IsOpen() ? file.ReadFull(head, sizeof head) : -1;
    return got > 0 && epssection::HoldsPostScript(head, static_cast<size_t>(got));
}

bool IsKept(const platform::FileIdentity& file, const Kept& kept)
{
    return file == kept.eps || (kept.run && kept.run->Holds(file));
}

}  // namespace

void RunInputs::Add(const platform::FileIdentity& file)
{
    if (file.valid)
        files_.emplace(file.volume, file.index);
}

bool RunInputs::Holds(const platform::FileIdentity& file) const
{
    return file.valid && files_.count({file.volume, file.index}) != 0;
}

bool MayReplace(const std::string& pdfPath, const Kept& kept)
{
    switch (platform::KindOf(pdfPath)) {
    case platform::EntryKind::None:
        return true;
    case platform::EntryKind::RegularFile:
        return !IsKept(platform::IdentityOfEntry(pdfPath), kept) && !platform::IsWriteProtected(pdfPath) &&
               !HoldsPostScript(pdfPath);
    default:
        return false;   // a link, a folder or a device is not an earlier PDF to replace
    }
}

std::string WhyNotReplace(const std::string& pdfPath, const Kept& kept)
{
    if (platform::KindOf(pdfPath) != platform::EntryKind::RegularFile)
        return {};
    const platform::FileIdentity file = platform::IdentityOfEntry(pdfPath);
    if (file == kept.eps)
        return {};   // the message names the figure, which is that file
    if (kept.run && kept.run->Holds(file))
        return "It is a figure of this run, and stays as it is.";
    if (platform::IsWriteProtected(pdfPath))
        return platform::AccessDeniedText();
    return HoldsPostScript(pdfPath) ? "It holds PostScript, not a PDF, and stays as it is." : std::string();
}

std::string ReadOnlyLikeItsEpsText(const std::string& epsPath, const std::string& pdfPath)
{
    if (platform::KindOf(pdfPath) != platform::EntryKind::RegularFile || !platform::IsWriteProtected(pdfPath) ||
        !platform::IsWriteProtected(epsPath))
        return {};
    return "The PDF is read-only because it took the attributes of its EPS, which is read-only (\"Preserve "
           "attributes of a EPS in the PDF file.\" in the window, --preserve-attributes on the command line). To "
           "convert it, make the PDF writable or delete it, and convert again: without that option the new PDF "
           "stays writable.";
}

// The file being written, and the name it has in the folder, if any: the clean-up removes that
// name only while it still leads to this very file.
class PreparedPdf::Working {
public:
    ~Working()
    {
        if (!named_.empty())
            platform::DeleteFileIfSame(named_, file_.Identity());
    }
    bool Create(const std::string& pdfPath, bool unnamedOnly, bool unnamedFiles)
    {
        if (unnamedFiles)
            file_ = platform::CreateUnnamedFile(FolderOf(pdfPath));
        if (file_.IsOpen())
            return true;
        if (unnamedOnly)
            return Failed();
        // Where the file system has no unnamed files, a hidden name holds it until the rename.
        for (int i = 0; i < kNameAttempts && !file_.IsOpen(); ++i) {
            const std::string candidate = WorkingName(platform::ExtractFilePath(pdfPath), platform::ExtractFileName(pdfPath));
            file_ = platform::CreateNewFile(candidate);
            if (file_.IsOpen()) {
                named_ = candidate;
            } else {
                Failed();
                if (platform::KindOf(candidate) == platform::EntryKind::None)
                    return false;   // the folder takes no new file
            }
        }
        return file_.IsOpen();
    }
    // Notes the system's reason for the call that just failed.
    bool Failed()
    {
        reason = platform::LastErrorText();
        return false;
    }
    std::string reason;
    platform::File& File() { return file_; }

    // The file under pdfPath, replacing what is there.
    bool PutInPlace(const std::string& pdfPath, const std::function<void(const std::string&)>& beforeRename)
    {
        // With nothing to replace, the unnamed file is linked in under its final name at once.
        if (named_.empty() && platform::KindOf(pdfPath) == platform::EntryKind::None &&
            platform::LinkNewFile(file_, pdfPath))
            return true;
        if (named_.empty() && !LinkBeside(pdfPath))
            return Failed();
        if (beforeRename)
            beforeRename(named_);
        // Only this very file is moved, never something put under its name meanwhile.
        if (!(platform::IdentityOfEntry(named_) == file_.Identity()))
            return false;
        if (!platform::RenameReplacing(named_, pdfPath))
            return Failed();
        named_.clear();
        return true;
    }

private:
    // Gives the unnamed file a hidden name beside pdfPath.
    bool LinkBeside(const std::string& pdfPath)
    {
        for (int i = 0; i < kNameAttempts; ++i) {
            const std::string candidate = WorkingName(platform::ExtractFilePath(pdfPath), platform::ExtractFileName(pdfPath));
            if (platform::LinkNewFile(file_, candidate)) {
                named_ = candidate;
                return true;
            }
        }
        return false;
    }

    platform::File file_;
    std::string named_;
};

PreparedPdf::PreparedPdf(CommitHooks hooks)
    : hooks_(std::move(hooks))
{
}

PreparedPdf::~PreparedPdf() = default;
PreparedPdf::PreparedPdf(PreparedPdf&&) noexcept = default;
PreparedPdf& PreparedPdf::operator=(PreparedPdf&&) noexcept = default;

bool PreparedPdf::Prepare(platform::File& pdf, const std::string& pdfPath, uint32_t attributes, bool unnamedOnly)
{
    auto work = std::make_unique<Working>();
    const bool written = work->Create(pdfPath, unnamedOnly, hooks_.unnamedFiles) &&
                         (platform::CopyFileContents(pdf, work->File()) || work->Failed());
    if (written)   // failures of the attributes are not an error
        work->File().SetAttributes(attributes, platform::ExtractFileName(pdfPath));
    if (!written || !(work->File().Flush() || work->Failed())) {
        reason_ = work->reason;
        return false;
    }
    work_ = std::move(work);
    return true;
}

bool PreparedPdf::Place(const std::string& pdfPath, const Kept& kept)
{
    bool placed = false;
    if (work_ && !MayReplace(pdfPath, kept))
        reason_ = WhyNotReplace(pdfPath, kept);
    else if (work_ && !(placed = work_->PutInPlace(pdfPath, hooks_.beforeRename)))
        reason_ = work_->reason;
    work_.reset();
    return placed;
}

bool Commit(platform::File& pdf, const std::string& pdfPath, uint32_t attributes, const Kept& kept,
            std::string* reason, const CommitHooks& hooks)
{
    PreparedPdf prepared(hooks);
    const bool committed = prepared.Prepare(pdf, pdfPath, attributes, false) && prepared.Place(pdfPath, kept);
    if (!committed && reason)
        *reason = prepared.Reason();
    return committed;
}

}  // namespace pdfcommit
