// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConvertCommand.h"

#include "check/BoxCheck.h"
#include "check/PreparedFigure.h"
#include "cli/ConsoleView.h"
#include "cli/FolderFigures.h"
#include "config/ConfigPlace.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "convert/CnvThread.h"
#include "convert/RunMessages.h"
#include "ghostscript/GsOptions.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/SystemNames.h"
#include "platform/Terminal.h"
#include "search/FigureNames.h"
#include "toolkit/Thread.h"

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

using namespace convertcommand;

namespace {

using Figure = ConsoleView::Figure;

// The figures to convert, and how many named ones could not even be tried.
struct Gathered {
    std::vector<Figure> figures;
    int failed = 0;
    bool folderGiven = false;
    int postScriptLeft = 0;   // PostScript files the folders held, not taken
};

class Gatherer {
public:
    Gatherer(const ConvertOptions& options, ConsoleReport& report)
        : options_(options)
        , report_(report)
    {
    }

    Gathered All()
    {
        for (const std::string& input : options_.inputs)
            Take(input);
        return std::move(gathered_);
    }

private:
    void Take(const std::string& input)
    {
        const std::string path = platform::FullPathName(input);
        if (platform::DirectoryExists(path))
            return TakeFolder(input, path);
        if (!platform::FileExists(path))
            return Refuse(input, "no such file or folder");
        if (!HasFigureName(path))
            return Refuse(input, std::string("not named as a figure (") + kFigureNamesText + ")");
        Add(path, input);
    }

    // A figure found in a folder is shown below the folder as it was named.
    void TakeFolder(const std::string& input, const std::string& path)
    {
        gathered_.folderGiven = true;
        const std::string prefix = platform::IncludeTrailingPathDelimiter(path);
        FolderFigures folder(options_.recursive);
        for (const std::string& found : folder.Of(path)) {
            const bool below = found.compare(0, prefix.size(), prefix) == 0;
            Add(found, below ? platform::IncludeTrailingPathDelimiter(input) + found.substr(prefix.size()) : found);
        }
        gathered_.postScriptLeft += folder.PostScriptPassedOver();
    }

    void Add(const std::string& path, const std::string& shown)
    {
        if (!keys_.insert(platform::FileIdentityKey(path)).second)
            return;   // named twice: converted once
        const std::string pdf = options_.outfile.empty() ? platform::ChangeFileExt(path, ".pdf")
                                                         : platform::FullPathName(options_.outfile);
        // fig.eps and fig.ps would both write fig.pdf: the second would replace the first's.
        const auto [taken, fresh] = pdfOwners_.emplace(platform::FileIdentityKey(pdf), shown);
        if (!fresh)
            return Refuse(shown, PdfTakenText(pdf, taken->second));
        gathered_.figures.push_back({path, shown, pdf});
    }

    void Refuse(const std::string& input, const std::string& cause)
    {
        report_.Error(input, cause);
        ++gathered_.failed;
    }

    const ConvertOptions& options_;
    ConsoleReport& report_;
    Gathered gathered_;
    std::unordered_set<std::string> keys_;
    std::unordered_map<std::string, std::string> pdfOwners_;   // PDF's key: the figure that writes it
};

// The configuration named, else the window's own; none there means the built-in values. A value
// the load refused is said, and its built-in value is used, as the window does.
std::optional<StoredSettings> LoadConfiguration(const ConvertOptions& options, ConsoleReport& report)
{
    if (Settings.AppDir.empty())
        InitAppDir();
    const std::string path = options.configPath.empty() ? StartConfigPath(Settings.AppDir) : options.configPath;
    if (options.configPath.empty() && !platform::PathExists(path))
        return StoredSettings();
    std::vector<std::string> refused;
    std::optional<StoredSettings> loaded;
    if (platform::FileExists(path))
        loaded = LoadConfig(path, &refused);
    if (!loaded) {
        report.Error(path, "cannot read the configuration file");
        return std::nullopt;
    }
    for (const std::string& key : refused)
        report.Error(path, RefusedConfigValuesText(path, {key}));
    return loaded;
}

// What the command line chooses its Ghostscript from, told without starting one: the configured
// executable, and whether Ghostscript's bare name finds a program on the search path.
GsCandidates CandidatesOf(const StoredSettings& stored)
{
    return {stored.GsExecutable, !platform::FindProgram(platform::kGsExecutableName).empty()};
}

// The run's settings: the configuration's (its engine, jobs, timeout and server too), the program
// chosen for it, and what the options change. The program's own settings are left as they are.
ConversionSettings RunSettingsFor(const StoredSettings& stored, const ConvertOptions& options, std::string program)
{
    SettingsRecord record;
    record.Take(stored);
    ConversionSettings settings = config::ConversionSettingsOf(record, std::move(program));
    if (options.engine)
        settings.engine = *options.engine;
    if (options.jobs > 0)
        settings.jobs = options.jobs;
    if (options.timeout > 0)
        settings.timeoutSeconds = options.timeout;
    settings.preserveAttributes = options.preserveAttributes;
    settings.box = options.box.value_or(stored.Box);
    // The window's box check is the configuration's to turn off; here only --check-box asks for one.
    settings.checkBox = options.checkBox;
    settings.server = stored.Server && !options.noServer;
    return settings;
}

bool IsUpToDate(const Figure& figure)
{
    return PdfIsNewer(figure.path, figure.pdf);
}

// Takes the figures whose PDF is newer than they are out of the list, and returns them.
std::vector<Figure> DropUpToDate(std::vector<Figure>& figures)
{
    std::vector<Figure> left, dropped;
    for (Figure& figure : figures)
        (IsUpToDate(figure) ? dropped : left).push_back(std::move(figure));
    figures = std::move(left);
    return dropped;
}

// The worker reports on this thread through Synchronize, which needs an application object.
void ConvertOnWorker(ConsoleView& view, const ConversionSettings& settings)
{
    static int argc = 1;
    static char name[] = "vellora";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const int before = toolkit::Thread::LiveCount();
    auto* worker = new TCnvThread(&view, settings);   // frees itself after its end step
    worker->Start();
    toolkit::Thread::ServeUntil([&] { return view.Ended() && toolkit::Thread::LiveCount() == before; });
}

// The box check of figures the run does not convert (their PDFs are up to date), against the box
// their pages are: a warning for each whose drawing is not inside it. The exit status is not
// touched. The drawing's box leaves nothing of a drawing outside its page: there is nothing to tell.
void WarnOfBoxes(const std::vector<Figure>& figures, const ConversionSettings& settings, ConsoleReport& report)
{
    if (settings.box == BoxChoice::Drawing)
        return;
    std::vector<std::string> paths;
    for (const Figure& figure : figures)
        paths.push_back(figure.path);
    const std::vector<preview::BoxCheck> checks = preview::CheckBoxes(
        paths, settings.program, settings.engine, [] { return platform::Interrupted(); }, preview::CommentOf(settings.box));
    for (size_t i = 0; i < checks.size(); ++i) {
        const std::string line = preview::BoxCheckText(figures[i].shown, checks[i]);
        if (!line.empty())
            report.Warning(line);
    }
}

}  // namespace

std::string PdfTakenText(const std::string& pdf, const std::string& owner)
{
    return "its PDF " + pdf + " is that of " + owner + " already";
}

bool PdfIsNewer(const std::string& figure, const std::string& pdf)
{
    const int64_t pdfTime = platform::ModificationTime(pdf);
    const int64_t figureTime = platform::ModificationTime(figure);
    return pdfTime >= 0 && figureTime >= 0 && pdfTime > figureTime;
}

int RunConvertCommand(const ConvertOptions& options, const ConsoleStream& stream)
{
    ConsoleReport report(stream, options.quiet, options.watch);
    const std::optional<StoredSettings> stored = LoadConfiguration(options, report);
    if (!stored)
        return kUsageError;
    Gathered gathered = Gatherer(options, report).All();
    if (!options.outfile.empty() && gathered.folderGiven) {
        stream.out << UsageErrorText("vellora", "--outfile takes a single figure, not a folder");
        return kUsageError;
    }
    // One line for all the folders: a folder search takes EPS files only.
    if (gathered.postScriptLeft > 0 && !options.quiet)
        report.Warning(search::PostScriptNotTakenText(gathered.postScriptLeft, "name"));
    const int total = static_cast<int>(gathered.figures.size()) + gathered.failed;
    const std::vector<Figure> current = options.newer ? DropUpToDate(gathered.figures) : std::vector<Figure>();
    const int upToDate = static_cast<int>(current.size());
    // --check-box checks every figure named: those up to date without converting them.
    const bool checkCurrent = options.checkBox && !current.empty();
    int converted = 0;
    int failed = gathered.failed;
    if (!gathered.figures.empty() || checkCurrent) {
        const RunCheck check = CheckBeforeRun(stored->GsParameters, CandidatesOf(*stored), FindGhostscript);
        if (!check.Passed()) {
            const ConsoleLine line = RunRefusalLine(check);
            report.Error(line.about, line.cause);
            // A configuration that cannot be used is the caller's to mend, as a wrong command line is.
            return check.refusal == RunRefusal::NoGhostscript ? kSomeFailed : kUsageError;
        }
        const ConversionSettings settings = RunSettingsFor(*stored, options, check.program);
        if (!gathered.figures.empty()) {
            // The converted figures' boxes are checked beside their conversion, each told with it.
            ConsoleView view(std::move(gathered.figures), report, upToDate + failed, total);
            ConvertOnWorker(view, settings);
            converted = view.Converted();
            failed += view.Failed();
            if (platform::Interrupted())
                report.Error("interrupted", std::to_string(view.Failed()) + " of " +
                                                std::to_string(view.Files().size()) + " figures not converted");
        }
        if (checkCurrent && !platform::Interrupted())
            WarnOfBoxes(current, settings, report);
    }
    report.Summary(converted, upToDate, failed);
    return failed > 0 ? kSomeFailed : kAllConverted;
}
