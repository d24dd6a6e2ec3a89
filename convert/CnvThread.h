// The conversion worker: turns every EPS of the progress dialog's list into a PDF beside it.
#pragma once

#include "toolkit/Thread.h"

#include <cstdint>
#include <string>

class TCnvForm;

// A file name with every space replaced by a dash.
std::string SpacesToDashes(const std::string& name);

class TCnvThread : public toolkit::TThread {
public:
    explicit TCnvThread(TCnvForm* dialog);

    // The Ghostscript command line for one file, from the current settings.
    static std::string GsCommandLine(const std::string& workPdfPath, const std::string& tempEpsPath);
    // The message shown for a code; empty for 0.
    std::string ErrorMessage(int code) const;

    int FileIndex = 0;
    int FileTotal = 0;
    int ConvertedCount = 0;
    int64_t EpsSize = 0;
    int ErrorCode = 0;
    int32_t BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;
    std::string EpsPath;
    std::string PdfPath;
    std::string WorkEpsName;
    std::string WorkPdfPath;
    std::string TempEpsPath;
    TCnvForm* Dialog;
    uint32_t SavedAttributes = 0;

protected:
    void Execute() override;
    void Finish() override { FinishRun(); }

private:
    class TOwnedFile;

    void ConvertFile();
    void WorkOutNames();
    bool RewriteEps(TOwnedFile& temp);
    bool RunGhostscript(TOwnedFile& work, int& exitCode);
    void CommitPdf(TOwnedFile& work, int exitCode);
    void Report(int code);

    // The steps run on the user-interface thread.
    void ShowFileStart();
    void ShowRewriteDone();
    void ShowGsDone();
    void ShowFileDone();
    void ReportError();
    void FinishRun();

    bool Cancelled() const;
    void ShowStatus();
};
