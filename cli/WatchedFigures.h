// SPDX-License-Identifier: GPL-3.0-or-later
// The figures a watch converts: each figure named, and the figures of each folder named (with
// --recursive those of its sub-folders too, later ones included), each with the state of the
// file it was last converted from. A changed figure waits until it has been left alone for the
// quiet time and no program is writing it; then it is due, unless it is as it was converted.
#pragma once

#include "cli/ConvertOptions.h"
#include "platform/OpenFiles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class WatchedFigures {
public:
    using Clock = std::chrono::steady_clock;
    // Ten times a pause within one program's save, and short enough that the PDF follows the
    // save at once to the eye.
    static constexpr std::chrono::milliseconds kQuietTime{100};

    struct Folder {
        std::string path;   // absolute
        bool subtree = false;
    };
    // The figures due, by the names they are shown by, and those that may not be converted, with why.
    struct Due {
        std::vector<std::string> shown;
        std::vector<std::pair<std::string, std::string>> refused;
    };

    explicit WatchedFigures(const ConvertOptions& options);

    // The folders to watch: each folder named, and the folder of each figure named.
    const std::vector<Folder>& Folders() const { return folders_; }
    // Takes every figure there is now as converted as it stands: the first run converts those
    // that are out of date.
    void TakeAll();
    // How many figures there are now.
    size_t Count() const;

    // Something changed at path: a figure of the watch, known or new, waits for its quiet time
    // again; anything else is passed over.
    void Changed(const std::string& path, Clock::time_point now);
    // Every figure in folder counts as changed: a folder made or moved in.
    void ChangedIn(const std::string& folder, Clock::time_point now);
    // Every figure counts as changed: the system dropped changes.
    void ChangedEverywhere(Clock::time_point now);

    // The figures whose quiet time is over, that no program is writing (beingWritten), that hold
    // something and differ from what they were converted from; their state now is taken as
    // converted, so that a change while they convert brings them back.
    Due TakeDue(Clock::time_point now, const std::function<bool(const std::string&)>& beingWritten);
    // How long until the first waiting figure's quiet time is over; none when no figure waits.
    std::optional<Clock::duration> UntilDue(Clock::time_point now) const;
    // Whether every figure named is there and every figure there has a PDF newer than itself.
    bool AllConverted() const;

private:
    // A file's state: what tells one version of a figure from the next.
    struct Stamp {
        int64_t size = -1;
        int64_t time = -1;
        platform::FileIdentity identity;
        bool operator==(const Stamp& other) const;
    };
    struct Input {
        std::string path;    // absolute
        std::string key;     // its identity key
        std::string shown;   // as named
        bool folder = false;
    };
    struct Figure {
        std::string path;
        std::string shown;
        std::string pdf;
        Stamp converted;
        bool waiting = false;
        Clock::time_point changed;
    };

    static Stamp StampOf(const std::string& path);
    // The name path is shown by when it is a figure of the watch.
    std::optional<std::string> ShownFor(const std::string& path) const;
    Figure* Take(const std::string& path);
    // Why figure may not be converted now, if another figure there writes its PDF.
    std::optional<std::string> PdfTaken(const std::string& key, const Figure& figure);

    bool recursive_;
    std::string outfile_;
    std::vector<Input> inputs_;
    std::vector<Folder> folders_;
    int refused_ = 0;                             // names that are no figure or folder to watch
    std::map<std::string, Figure> figures_;       // by identity key
    std::map<std::string, std::string> pdfOwners_;   // PDF's key: the key of the figure that writes it
};
