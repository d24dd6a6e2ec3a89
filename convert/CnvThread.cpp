#include "convert/CnvThread.h"

#include "app/utils.h"
#include "convert/Convert.h"
#include "convert/EpsRewrite.h"
#include "platform/Platform.h"
#include "platform/SystemNames.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <cmath>

namespace {

const char* const kTempEpsName = "vellora.tmp-of-eps";
const char* const kPdfExt = ".pdf";
// Always safe mode (an EPS is a program) and never a page turned by the text's direction; the
// user's own options come later and may still override the rotation.
const char* const kFixedGsOptions = " -dSAFER -dAutoRotatePages=/None ";

// Ghostscript reads "%d" in an output name as a page-number template.
std::string DoublePercents(const std::string& path)
{
    std::string out;
    for (char c : path) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

}  // namespace

std::string SpacesToDashes(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c == ' ')
            c = '-';
    }
    return out;
}

// Deletes a file this run created, unless it was handed on.
class TCnvThread::TOwnedFile {
public:
    TOwnedFile() = default;
    TOwnedFile(const TOwnedFile&) = delete;
    TOwnedFile& operator=(const TOwnedFile&) = delete;
    ~TOwnedFile()
    {
        if (!path_.empty())
            platform::DeleteFile(path_);
    }
    void Own(const std::string& path) { path_ = path; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

TCnvThread::TCnvThread(TCnvForm* dialog)
    : Dialog(dialog)
{
}

std::string TCnvThread::GsCommandLine(const std::string& workPdfPath, const std::string& tempEpsPath)
{
    const std::string executable = Settings.GsOnPath ? std::string(platform::kGsExecutableName)
                                                     : platform::QuoteArgument(Settings.GsExecutable);
    return executable + kFixedGsOptions + Settings.GsParameters + " " +
           platform::QuoteArgument("-sOutputFile=" + DoublePercents(workPdfPath)) + " -f " +
           platform::QuoteArgument(tempEpsPath);
}

std::string TCnvThread::ErrorMessage(int code) const
{
    const std::string gap = "\r\r";
    switch (code) {
    case cnv::kOk: return {};
    case cnv::kTooLarge: return "File size must be less than 2Gb!";
    case cnv::kCannotCreateStreamedTemp: return "Cannot create temporary file:" + gap + TempEpsPath;
    case cnv::kCannotOpen: return "Cannot open the file:" + gap + EpsPath;
    case cnv::kNoBox: return "Cannot find bounding box in the file:" + gap + EpsPath;
    case cnv::kCorruptBox: return "Corrupted bounding box in the file:" + gap + EpsPath;
    case cnv::kCannotWriteTemp: return "Cannot write the file:" + gap + TempEpsPath;
    case cnv::kGsFailed: return "Ghostscript could not convert the file:" + gap + EpsPath;
    case cnv::kCannotWritePdf: return "Cannot write the file:" + gap + PdfPath;
    case cnv::kNoPostScript: return "Cannot find the PostScript section in the file:" + gap + EpsPath;
    case cnv::kUnexpected: return "Unexpected error while converting the file:" + gap + EpsPath;
    default: return "Undocumented error";
    }
}

bool TCnvThread::Cancelled() const
{
    return Dialog->Cancelled.load();
}

void TCnvThread::Execute()
{
    FileTotal = static_cast<int>(Dialog->FileList.size());
    ConvertedCount = 0;
    for (FileIndex = 1; FileIndex <= FileTotal; ++FileIndex) {
        EpsPath = Dialog->FileList[static_cast<size_t>(FileIndex - 1)];
        Synchronize([this] { ShowFileStart(); });
        ConvertFile();
        if (Cancelled())
            break;
        Synchronize([this] { ShowFileDone(); });
    }
}

void TCnvThread::WorkOutNames()
{
    // Every name on the command line is quoted, so the folder is used as it is.
    const std::string dir = platform::ExtractFilePath(EpsPath);
    PdfPath = platform::ChangeFileExt(EpsPath, kPdfExt);
    WorkEpsName = dir + SpacesToDashes(platform::ExtractFileName(EpsPath));
    WorkPdfPath = platform::ChangeFileExt(WorkEpsName, kPdfExt);
    TempEpsPath = dir + kTempEpsName;
}

// One file from its EPS to its PDF. The EPS is only read; what this file's steps created is
// deleted again, whatever happens, except the PDF once it is committed.
void TCnvThread::ConvertFile()
{
    WorkOutNames();
    SavedAttributes = platform::GetFileAttributes(EpsPath);
    TOwnedFile temp, work;
    try {
        if (Cancelled() || !RewriteEps(temp) || Cancelled())
            return;
        Synchronize([this] { ShowRewriteDone(); });
        int exitCode = -1;
        if (RunGhostscript(work, exitCode) && !Cancelled())
            CommitPdf(work, exitCode);
    } catch (...) {   // whatever broke, this file is reported and the run goes on
        Report(cnv::kUnexpected);
    }
}

bool TCnvThread::RewriteEps(TOwnedFile& temp)
{
    EpsSize = FileSizeOf(EpsPath);
    TEpsRewrite rewrite({[] { Synchronize([] {}); }, [this] { return Cancelled(); }});
    const int code = rewrite.Prepare(EpsPath, TempEpsPath);
    TempEpsPath = rewrite.TempEpsPath();
    if (rewrite.CreatedTemp())
        temp.Own(TempEpsPath);
    BoxLeft = rewrite.BoxLeft;
    BoxBottom = rewrite.BoxBottom;
    BoxRight = rewrite.BoxRight;
    BoxTop = rewrite.BoxTop;
    if (code != cnv::kOk)
        Report(code);
    return code == cnv::kOk;
}

// Ghostscript writes only under a name reserved for it, so that it never overwrites a file.
bool TCnvThread::RunGhostscript(TOwnedFile& work, int& exitCode)
{
    // An input already named like its PDF would be replaced by it.
    const std::string reserved = PdfPath == EpsPath ? std::string() : TEpsRewrite::ReserveFreeName(WorkPdfPath);
    if (reserved.empty()) {
        Report(cnv::kCannotWritePdf);
        return false;
    }
    WorkPdfPath = reserved;
    work.Own(WorkPdfPath);
    exitCode = RunAndWait(GsCommandLine(WorkPdfPath, TempEpsPath), 0);
    Synchronize([this] { ShowGsDone(); });
    return true;
}

// Only a good PDF replaces an earlier one, and in one step.
void TCnvThread::CommitPdf(TOwnedFile& work, int exitCode)
{
    if (exitCode != 0 || platform::FileSize(WorkPdfPath) <= 0)
        return Report(cnv::kGsFailed);
    if (!platform::RenameReplacing(WorkPdfPath, PdfPath))
        return Report(cnv::kCannotWritePdf);
    work.Release();
    ++ConvertedCount;
    const bool keep = Settings.PreserveAttributes && SavedAttributes != platform::faInvalid;
    platform::SetFileAttributes(PdfPath, keep ? SavedAttributes : platform::faArchive);
}

void TCnvThread::Report(int code)
{
    ErrorCode = code;
    Synchronize([this] { ReportError(); });
}

// ---- Steps on the user-interface thread ------------------------------------------------------

namespace {

int Percent(int done, int total)
{
    // The default rounding mode sends a tie to the even neighbour: 12.5 shows as 12.
    return static_cast<int>(std::nearbyint(done * 100.0 / total));
}

void Tick(QListWidget* list, int step)
{
    list->item(step)->setCheckState(Qt::Checked);
}

void SelectStep(QListWidget* list, int step)
{
    list->clearSelection();
    list->setCurrentRow(step);
    if (step >= 0)
        list->item(step)->setSelected(true);
}

}  // namespace

void TCnvThread::ShowStatus()
{
    Dialog->labStatus->setText(QString::number(ConvertedCount) + " file(s) converted out of " +
                               QString::number(FileTotal));
    toolkit::FitCaption(Dialog->labStatus);
}

void TCnvThread::ShowFileStart()
{
    Dialog->ResetDialog();
    SelectStep(Dialog->CheckListBox1, 0);
    Dialog->Edit1->setText(toolkit::PathToQt(EpsPath));
    Dialog->ShowProgress(Percent(FileIndex - 1, FileTotal));
    ShowStatus();
}

void TCnvThread::ShowRewriteDone()
{
    Tick(Dialog->CheckListBox1, 0);
    SelectStep(Dialog->CheckListBox1, 1);
}

void TCnvThread::ShowGsDone()
{
    Tick(Dialog->CheckListBox1, 1);
}

void TCnvThread::ShowFileDone()
{
    Tick(Dialog->CheckListBox1, 2);
    SelectStep(Dialog->CheckListBox1, -1);
    Dialog->ShowProgress(Percent(FileIndex, FileTotal));
    ShowStatus();
}

void TCnvThread::ReportError()
{
    if (ErrorCode != cnv::kOk)
        toolkit::MessageDlg(toolkit::MsgKind::Error, ErrorMessage(ErrorCode));
    ErrorCode = cnv::kOk;
}

void TCnvThread::FinishRun()
{
    Dialog->ResetDialog();
    toolkit::SetScreenCursor(toolkit::Cursor::Default);
    Dialog->Running = false;
    Dialog->Worker = nullptr;
    Dialog->CloseWithResult(QDialog::Rejected);
}
