// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigureGhostscript.h"

#include "convert/GsCommand.h"

FigureGhostscript::FigureGhostscript(const ConversionSettings& settings, int fileTotal, const std::string& initFolder,
                                     const std::function<bool()>& stop)
    : settings_(settings)
{
    if (settings.engine == ConversionEngine::Parallel && fileTotal >= kFilesForForking && !initFolder.empty())
        forked_ = ForkedGhostscript::Start(settings.program, settings.parameters, initFolder, kMemoryLimitBytes, stop);
}

int FigureGhostscript::Convert(const std::string& folder, const std::string& inputPath, const std::string& outputPath,
                               const std::function<bool()>& stop) const
{
    if (forked_) {
        if (const std::optional<int> code = forked_->Convert(folder, inputPath, outputPath, stop))
            return *code;
        if (stop && stop())
            return -1;
        // The helper went: this figure and the rest get fresh processes.
    }
    return ConvertFresh(folder, inputPath, outputPath, stop);
}

int FigureGhostscript::ConvertFresh(const std::string& folder, const std::string& inputPath,
                                    const std::string& outputPath, const std::function<bool()>& stop) const
{
    platform::LaunchOptions launch = gscommand::LaunchIn(
        folder, gscommand::ConversionArguments(settings_.program, settings_.parameters, outputPath, inputPath));
    launch.memoryLimitBytes = kMemoryLimitBytes;
    platform::Process gs;
    if (!gs.Start(launch))
        return -1;
    return gs.Wait(stop);
}
