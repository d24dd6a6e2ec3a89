// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleView.h"

#include "convert/RunMessages.h"

#include <utility>

ConsoleView::ConsoleView(std::vector<Figure> figures, ConsoleReport& report, int done, int total)
    : figures_(std::move(figures))
    , report_(report)
    , done_(done)
    , total_(total)
{
    for (const Figure& figure : figures_) {
        indexOf_.emplace(figure.path, paths_.size());
        paths_.push_back(figure.path);
    }
}

void ConsoleView::StartFile(const std::string& path, int /*percent*/, int /*converted*/, int /*total*/)
{
    const auto found = indexOf_.find(path);
    if (found != indexOf_.end())
        current_ = found->second;
    report_.Progress(done_, total_, figures_[current_].shown);
}

void ConsoleView::EndFile(int /*percent*/, int /*converted*/, int /*total*/)
{
    ++done_;
    report_.Progress(done_, total_, figures_[current_].shown);
}

void ConsoleView::FigureDone(size_t index, const FigureOutcome& outcome)
{
    if (!outcome.Converted())
        return report_.Error(figures_[index].shown, FigureLine(outcome));
    ++converted_;
    report_.Converted(figures_[index].shown);
    // What the box check found of its drawing, where it was checked: a converted figure's one line.
    const std::string finding = FigureBoxLine(outcome);
    if (!finding.empty())
        report_.Warning(figures_[index].shown + ": " + finding);
}
