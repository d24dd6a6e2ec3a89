// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/BatchEngine.h"

#include "convert/GsCommand.h"
#include "convert/PdfCheck.h"

#include <algorithm>
#include <chrono>

namespace {

const char* const kDriverName = "vellora.batch.ps";
const char* const kParkName = "vellora.batch-park.pdf";     // Ghostscript's output between figures
const char* const kOutputName = "vellora.batch-out.pdf";    // the name a figure's PDF is opened under
const char* const kHeldName = "vellora.batch.pdf";          // ... and the name it is written under
constexpr size_t kNonceLength = 16;
// How often a cancel is looked for while Ghostscript works.
constexpr int kPollMs = 20;

bool Has(const std::vector<std::string>& flags, const char* flag)
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool IsTainted(const std::vector<std::string>& flags)
{
    for (const char* taint : batchdriver::kTaintFlags) {
        if (Has(flags, taint))
            return true;
    }
    return false;
}

int MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

BatchEngine::BatchEngine(const platform::WorkFolder& folder, ConversionSettings settings, int figureTimeLimitMs,
                         int figuresPerProcess)
    : folder_(folder),
      settings_(std::move(settings)),
      timeLimitMs_(figureTimeLimitMs),
      figuresPerProcess_(figuresPerProcess),
      nonce_(platform::RandomName(kNonceLength))
{
}

BatchEngine::~BatchEngine()
{
    EndProcess();
}

std::vector<std::string> BatchEngine::FilesKeptBetweenFigures()
{
    return {kParkName};
}

std::string BatchEngine::InFolder(const char* name) const
{
    return folder_.Path() + platform::PathDelim + name;
}

BatchEngine::Result BatchEngine::Convert(const std::string& inputPath, int64_t width, int64_t height,
                                            const std::function<bool()>& stop)
{
    if (width <= 0 || height <= 0)
        return HandBack(Reason::NoBox, false);
    inputName_ = platform::ExtractFileName(inputPath);
    // Only this figure's files stand in the folder while it is converted.
    folder_.RemoveAllBut({inputName_, kParkName});
    if (figuresInProcess_ >= figuresPerProcess_)
        EndProcess();
    Wait outcome = Wait::Closed;
    if (!process_ && !Start(stop, outcome))
        return outcome == Wait::Stopped ? Cancel() : HandBack(Reason::NoProcess, false);
    ++index_;
    ++figuresInProcess_;
    if (!process_->WriteInput(batchdriver::Command(inputPath, InFolder(kOutputName), InFolder(kHeldName), index_)))
        return HandBack(Reason::ProcessEnded, true);
    std::vector<std::string> flags;
    switch (Await(batchdriver::ReplyKind::Done, index_, stop, flags)) {
    case Wait::Replied:
        return Judge(flags, width, height);
    case Wait::Closed:
        return HandBack(Reason::ProcessEnded, true);
    case Wait::TimedOut:
        return HandBack(Reason::TimeLimit, true);
    case Wait::Stopped:
        break;
    }
    return Cancel();
}

// The answer line only says what the driver saw; the PDF counts when the program's own check of
// it passes. A figure that may have touched what outlives it leaves the process behind.
BatchEngine::Result BatchEngine::Judge(const std::vector<std::string>& flags, int64_t width, int64_t height)
{
    folder_.RemoveAllBut({inputName_, kParkName, kHeldName});
    if (Has(flags, batchdriver::kRedirected))
        return HandBack(Reason::OutputRedirected, true);
    if (IsTainted(flags))
        EndProcess();
    if (Has(flags, batchdriver::kFigureFailed))
        return HandBack(Reason::FigureFailed, false);
    if (Has(flags, batchdriver::kManyPages))
        return HandBack(Reason::ManyPages, false);
    platform::File pdf = platform::OpenRegularFile(InFolder(kHeldName));
    // A clean answer with a PDF that fails the check was not the driver's answer, or the figure
    // made its own page: either way this process is not trusted further.
    if (!pdf.IsOpen() || !pdfcheck::IsComplete(pdf) || !pdfcheck::IsSinglePageOfBox(pdf, width, height))
        return HandBack(Reason::NotOnePageOfTheBox, true);
    return {Verdict::Clean, Reason::None, FigurePdf(std::move(pdf), InFolder(kHeldName))};
}

BatchEngine::Result BatchEngine::HandBack(Reason reason, bool endProcess)
{
    if (endProcess)
        EndProcess();
    platform::DeleteFile(InFolder(kHeldName));
    return {Verdict::RetryAlone, reason, {}};
}

// The figure in progress gets no PDF.
BatchEngine::Result BatchEngine::Cancel()
{
    Result result = HandBack(Reason::None, true);
    result.verdict = Verdict::Cancelled;
    return result;
}

bool BatchEngine::WriteDriver() const
{
    const std::string path = InFolder(kDriverName);
    platform::DeleteFile(path);
    platform::File file = platform::CreateNewFile(path);
    const std::string text = batchdriver::Program(nonce_, InFolder(kParkName));
    const bool written = file.IsOpen() && file.Write(text.data(), text.size());
    return file.Close() && written;
}

// A start that fails would fail again: the rest of the run goes file by file.
bool BatchEngine::Start(const std::function<bool()>& stop, Wait& outcome)
{
    if (gaveUp_ || !WriteDriver()) {
        gaveUp_ = true;
        return false;
    }
    platform::LaunchOptions launch =
        gscommand::LaunchIn(folder_.Path(), gscommand::BatchArguments(settings_, InFolder(kParkName), InFolder(kDriverName)));
    launch.pipeInput = launch.pipeOutput = true;
    process_ = std::make_unique<platform::Process>();
    std::vector<std::string> none;
    const bool ready = process_->Start(launch) &&
                       (outcome = Await(batchdriver::ReplyKind::Ready, -1, stop, none)) == Wait::Replied;
    // Read once: no figure can change what a later start runs.
    platform::DeleteFile(InFolder(kDriverName));
    if (!ready) {
        EndProcess();
        gaveUp_ = outcome != Wait::Stopped;
        return false;
    }
    ++started_;
    figuresInProcess_ = 0;
    return true;
}

BatchEngine::Wait BatchEngine::Await(batchdriver::ReplyKind kind, int index, const std::function<bool()>& stop,
                                       std::vector<std::string>& flags)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int left = timeLimitMs_ - MillisecondsSince(start);
        if (left <= 0)
            return Wait::TimedOut;
        std::string line;
        const platform::Process::ReadStatus status = process_->ReadLine(line, std::min(left, kPollMs));
        if (status == platform::Process::ReadStatus::Closed)
            return Wait::Closed;
        if (status == platform::Process::ReadStatus::Line) {
            batchdriver::DriverReply reply = batchdriver::ParseReply(line, nonce_);
            if (reply.kind == batchdriver::ReplyKind::Broken) {
                gaveUp_ = true;   // the driver itself failed, and would again
                return Wait::Closed;
            }
            if (reply.kind == kind && reply.index == index) {
                flags = std::move(reply.flags);
                return Wait::Replied;
            }
        }
        if (stop && stop())
            return Wait::Stopped;
    }
}

void BatchEngine::EndProcess()
{
    if (process_)
        process_->End();
    process_.reset();
}
