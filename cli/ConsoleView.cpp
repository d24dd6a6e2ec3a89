// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleView.h"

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

void ConsoleView::ShowError(const std::string& message)
{
    const Figure& figure = figures_[FigureOf(message)];
    report_.Error(figure.shown, OneLineCause(message, figure.path));
}

void ConsoleView::FileConverted(const std::string& path)
{
    if (indexOf_.count(path) != 0)
        ++converted_;
}

size_t ConsoleView::FigureOf(const std::string& message) const
{
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = message.size();
        const auto found = indexOf_.find(message.substr(start, end - start));
        if (found != indexOf_.end())
            return found->second;
        start = end + 1;
    }
    return current_;
}
