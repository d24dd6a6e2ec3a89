// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/GhostscriptRun.h"

#include "convert/GsProcess.h"
#include "convert/GsCommand.h"
#include "convert/PdfCheck.h"
#include "platform/SystemNames.h"

namespace {

// A run of one file gains nothing from a process kept for the run.
constexpr int kFilesForOneProcess = 2;

// The per-file path: a Ghostscript of its own; only a clean end and a complete PDF count.
FigurePdf ConvertAlone(const ConversionSettings& settings, const std::string& workDir, const std::string& inputPath,
                       const std::string& outputPath, const std::function<bool()>& stop)
{
    const platform::LaunchOptions launch =
        gscommand::LaunchIn(workDir, gscommand::ConversionArguments(settings, outputPath, inputPath));
    if (RunAndWait(launch, stop) != 0)
        return {};
    platform::File pdf = platform::OpenRegularFile(outputPath);
    if (!pdf.IsOpen() || !pdfcheck::IsComplete(pdf))
        return {};
    return FigurePdf(std::move(pdf), outputPath);
}

// The hand-backs that say more about the process, the settings or Ghostscript than the figure.
bool FailedOnItself(BatchEngine::Reason reason)
{
    switch (reason) {
    case BatchEngine::Reason::ProcessEnded:
    case BatchEngine::Reason::TimeLimit:
    case BatchEngine::Reason::NotOnePageOfTheBox:
        return true;
    default:
        return false;
    }
}

}  // namespace

GhostscriptRun::GhostscriptRun(const platform::WorkFolder& folder, int fileTotal, ConversionSettings settings)
    : folder_(folder), settings_(std::move(settings))
{
    if (platform::kOneGhostscriptForARun && settings_.engine == ConversionEngine::Batch &&
        fileTotal >= kFilesForOneProcess && folder.IsOpen())
        batch_ = std::make_unique<BatchEngine>(folder, settings_);
}

void GhostscriptRun::ClearFolder() const
{
    folder_.RemoveAllBut(batch_ ? BatchEngine::FilesKeptBetweenFigures() : std::vector<std::string>());
}

FigurePdf GhostscriptRun::Convert(const std::string& inputPath, const std::string& outputPath, int64_t width,
                                  int64_t height, const std::function<bool()>& stop)
{
    if (batch_) {
        if (std::optional<FigurePdf> pdf = InOneProcess(inputPath, width, height, stop))
            return std::move(*pdf);
        if (stop && stop())
            return {};
        ClearForAlone(inputPath);
    }
    return ConvertAlone(settings_, folder_.Path(), inputPath, outputPath, stop);
}

std::optional<FigurePdf> GhostscriptRun::InOneProcess(const std::string& inputPath, int64_t width, int64_t height,
                                                      const std::function<bool()>& stop)
{
    BatchEngine::Result result = batch_->Convert(inputPath, width, height, stop);
    switch (result.verdict) {
    case BatchEngine::Verdict::Clean:
        failuresInARow_ = 0;
        return std::move(result.pdf);
    case BatchEngine::Verdict::Cancelled:
        return FigurePdf();
    case BatchEngine::Verdict::RetryAlone:
        break;
    }
    CountHandBack(result.reason);
    return std::nullopt;
}

// Alone, the figure finds nothing of its try in the one process, as on the per-file path.
void GhostscriptRun::ClearForAlone(const std::string& inputPath) const
{
    std::vector<std::string> keep = BatchEngine::FilesKeptBetweenFigures();
    keep.push_back(platform::ExtractFileName(inputPath));
    folder_.RemoveAllBut(keep);
}

void GhostscriptRun::CountHandBack(BatchEngine::Reason reason)
{
    if (FailedOnItself(reason))
        ++failuresInARow_;
    // A process that cannot be started would not start for a later figure either.
    if (reason == BatchEngine::Reason::NoProcess || failuresInARow_ >= kFailuresBeforeGivingUp)
        batch_.reset();
}
