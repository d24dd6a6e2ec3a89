// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/RunRecord.h"

#include "convert/RunMessages.h"

#include "platform/Files.h"
#include "platform/Names.h"

void RunRecord::Clear()
{
    started_.clear();
    converted_.clear();
    cut_.clear();
    notes_.clear();
}

void RunRecord::NoteOutcome(const FigureOutcome& outcome)
{
    if (outcome.Converted())
        NoteConverted(outcome.epsPath);
    if (outcome.Cut())
        cut_.insert(outcome.epsPath);
    std::string note = FigureNote(outcome);
    if (!note.empty())
        notes_[outcome.epsPath] = std::move(note);
}

std::string RunRecord::NoteOf(const std::string& path) const
{
    const auto found = notes_.find(path);
    return found == notes_.end() ? std::string() : found->second;
}

bool RunRecord::Done(const std::string& path) const
{
    if (converted_.count(path) != 0)
        return cut_.count(path) == 0;
    return started_.count(path) == 0 && platform::FileExists(platform::ChangeFileExt(path, ".pdf"));
}
