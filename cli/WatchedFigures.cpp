// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchedFigures.h"

#include "cli/ConvertCommand.h"
#include "cli/FolderFigures.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "search/EpsWalk.h"
#include "search/FigureNames.h"

#include <algorithm>

// Tracks which figures a watch must convert again. The constructor sorts the inputs into figures,
// folders to watch and refused names, and TakeAll records a stamp for each figure present. Change
// reports then mark entries of figures_ as waiting, UntilDue tells how soon the first of them is
// ready, and TakeDue hands out those left quiet whose stamp differs from the recorded one. Figures
// and PDFs are matched by file identity key, so figures_, pdfOwners_ and inputs_ agree on which
// path is which file.
bool WatchedFigures::Stamp::operator==(const Stamp& other) const
{
    return size == other.size && time == other.time && identity.valid == other.identity.valid &&
           identity.volume == other.identity.volume && identity.index == other.identity.index;
}

WatchedFigures::WatchedFigures(const ConvertOptions& options)
    : recursive_(options.recursive)
    , outfile_(options.outfile.empty() ? std::string() : platform::FullPathName(options.outfile))
{
    const auto watchFolder = [this](const std::string& path, bool subtree) {
        const std::string key = platform::FileIdentityKey(path);
        const auto same = std::find_if(folders_.begin(), folders_.end(),
                                       [&](const Folder& f) { return platform::FileIdentityKey(f.path) == key; });
        // A folder reached by two inputs is listed once, and subtree stays set once one of them
        // asks for it: figs/a.eps followed by figs with recursion turns it from false to true.
        if (same == folders_.end())
            folders_.push_back({path, subtree});
        else
            same->subtree = same->subtree || subtree;
    };
    for (const std::string& named : options.inputs) {
        const std::string path = platform::ExcludeTrailingPathDelimiter(platform::FullPathName(named));
        const bool folder = platform::DirectoryExists(path);
        // A figure named that is not there yet is taken once it is made.
        if (!folder && (!HasFigureName(path) || !platform::DirectoryExists(platform::ExtractFileDir(path)))) {
            // A refused name is not watched, but the count keeps AllConverted false for good.
            ++refused_;
            continue;
        }
        inputs_.push_back({path, platform::FileIdentityKey(path), named, folder});
        watchFolder(folder ? path : platform::ExtractFileDir(path), folder && recursive_);
    }
}

void WatchedFigures::TakeAll()
{
    for (const Input& input : inputs_) {
        const std::vector<std::string> found =
            input.folder ? FolderFigures(recursive_).Of(input.path) : std::vector<std::string>{input.path};
        for (const std::string& path : found) {
            // The stamp is the state before the first run, so a save during that run leaves a
            // different one and the figure falls due again.
            if (Figure* figure = platform::FileExists(path) ? Take(path) : nullptr)
                figure->converted = StampOf(path);
        }
    }
}

size_t WatchedFigures::Count() const
{
    return static_cast<size_t>(std::count_if(figures_.begin(), figures_.end(),
                                             [](const auto& f) { return platform::FileExists(f.second.path); }));
}

void WatchedFigures::Changed(const std::string& path, Clock::time_point now)
{
    if (Figure* figure = Take(path)) {
        figure->waiting = true;
        // Each further change restarts the quiet time: changes at 0 ms and 60 ms make the figure
        // due at 160 ms, not at 100 ms.
        figure->changed = now;
    }
}

void WatchedFigures::ChangedIn(const std::string& folder, Clock::time_point now)
{
    for (const std::string& path : FolderFigures(recursive_).Of(folder))
        Changed(path, now);
}

void WatchedFigures::ChangedEverywhere(Clock::time_point now)
{
    for (const Input& input : inputs_) {
        if (input.folder)
            ChangedIn(input.path, now);
        else
            Changed(input.path, now);
    }
}

WatchedFigures::Due WatchedFigures::TakeDue(Clock::time_point now,
                                            const std::function<bool(const std::string&)>& beingWritten)
{
    Due due;
    for (auto& [key, figure] : figures_) {
        if (!figure.waiting || now - figure.changed < kQuietTime)
            continue;
        if (beingWritten(figure.path)) {
            figure.changed = now;   // looked at again after another quiet time
            continue;
        }
        figure.waiting = false;
        // Gone, or made and not written yet: a later change brings it back.
        const Stamp stamp = StampOf(figure.path);
        // A missing file has size -1 and an empty one 0, so one test drops both; an equal stamp
        // means size, time and identity are as last recorded.
        if (stamp.size <= 0 || stamp == figure.converted)
            continue;
        // Recorded before the PDF check, so a refused figure is not reported again until its file
        // differs once more.
        figure.converted = stamp;
        if (const std::optional<std::string> why = PdfTaken(key, figure))
            due.refused.emplace_back(figure.shown, *why);
        else
            due.shown.push_back(figure.shown);
    }
    return due;
}

std::optional<WatchedFigures::Clock::duration> WatchedFigures::UntilDue(Clock::time_point now) const
{
    std::optional<Clock::duration> first;
    for (const auto& [key, figure] : figures_) {
        if (!figure.waiting)
            continue;
        // Never negative: a figure changed at 0 ms gives 70 ms when asked at 30 ms, and zero when
        // asked at 150 ms.
        const Clock::duration left = std::max(Clock::duration::zero(), figure.changed + kQuietTime - now);
        first = first ? std::min(*first, left) : left;
    }
    return first;
}

bool WatchedFigures::AllConverted() const
{
    if (refused_ > 0)
        return false;
    for (const Input& input : inputs_) {
        // A figure named but not made yet may have no entry in figures_, so the check below would
        // not notice it.
        if (!input.folder && !platform::FileExists(input.path))
            return false;
    }
    return std::all_of(figures_.begin(), figures_.end(), [](const auto& f) {
        // Entries stay in figures_ after their file is deleted, so a figure that is gone must not
        // count as unconverted.
        return !platform::FileExists(f.second.path) || PdfIsNewer(f.second.path, f.second.pdf);
    });
}

WatchedFigures::Stamp WatchedFigures::StampOf(const std::string& path)
{
    if (!platform::FileExists(path))
        return {};
    return {platform::FileSize(path), platform::ModificationTime(path), platform::IdentityOf(path)};
}

std::optional<std::string> WatchedFigures::ShownFor(const std::string& path) const
{
    const std::string key = platform::FileIdentityKey(path);
    for (const Input& input : inputs_) {
        if (!input.folder) {
            if (key == input.key)
                return input.shown;
            continue;
        }
        // The watch names what it finds below a folder by the folder's path, as given to it.
        const std::string prefix = platform::IncludeTrailingPathDelimiter(input.path);
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        // With figs named for /w/figs, the path /w/figs/a/b.eps leaves a/b.eps and is shown as
        // figs/a/b.eps, but only when recursive.
        const std::string below = path.substr(prefix.size());
        const bool deeper = platform::ExtractFilePath(below) != "";
        if ((deeper && !recursive_) || !search::IsEpsFileName(platform::ExtractFileName(below)))
            continue;
        return platform::IncludeTrailingPathDelimiter(input.shown) + below;
    }
    return std::nullopt;
}

WatchedFigures::Figure* WatchedFigures::Take(const std::string& path)
{
    const std::string key = platform::FileIdentityKey(path);
    const auto known = figures_.find(key);
    if (known != figures_.end())
        return &known->second;
    const std::optional<std::string> shown = ShownFor(path);
    if (!shown)
        return nullptr;
    Figure& figure = figures_[key];
    figure.path = path;
    figure.shown = *shown;
    figure.pdf = outfile_.empty() ? platform::ChangeFileExt(path, ".pdf") : outfile_;
    // An owner already entered is kept, so among figures that share one PDF, as with a common
    // outfile, the first one taken holds it.
    pdfOwners_.emplace(platform::FileIdentityKey(figure.pdf), key);
    // The pointer stays valid while other figures are added, because std::map does not move its
    // elements.
    return &figure;
}

std::optional<std::string> WatchedFigures::PdfTaken(const std::string& key, const Figure& figure)
{
    std::string& owner = pdfOwners_[platform::FileIdentityKey(figure.pdf)];
    const auto other = figures_.find(owner);
    // Only another figure whose file still exists blocks this one; the owner itself always passes.
    if (owner != key && other != figures_.end() && platform::FileExists(other->second.path))
        return PdfTakenText(figure.pdf, other->second.shown);
    owner = key;   // the figure that wrote it is gone: this one writes it now
    return std::nullopt;
}
