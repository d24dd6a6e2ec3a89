// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/BoxCheck.h"

#include "check/PreparedFigure.h"
#include "platform/WorkFolder.h"

#include <cmath>
#include <memory>

namespace preview {

namespace {

const char* const kWorkFolderPrefix = "vellora-check-";

double Past(double by)
{
    return by > BoxCheck::kTolerance ? by : 0;
}

std::string Points(double value)
{
    return std::to_string(static_cast<long long>(std::lround(value))) + " pt";
}

}  // namespace

BoxCheck CompareBox(int64_t width, int64_t height, const Ink& ink)
{
    BoxCheck check;
    check.width = width;
    check.height = height;
    check.ink = ink;
    switch (ink.kind) {
    case Ink::Kind::Failed:
        check.outcome = BoxCheck::Outcome::Failed;
        check.error = ink.error;
        return check;
    case Ink::Kind::Empty:
        check.outcome = BoxCheck::Outcome::Empty;
        return check;
    case Ink::Kind::Drawn:
        break;
    }
    check.left = Past(-ink.left);
    check.bottom = Past(-ink.bottom);
    check.right = Past(ink.right - static_cast<double>(width));
    check.top = Past(ink.top - static_cast<double>(height));
    const bool outside = check.left > 0 || check.top > 0 || check.right > 0 || check.bottom > 0;
    check.outcome = outside ? BoxCheck::Outcome::Outside : BoxCheck::Outcome::Inside;
    return check;
}

std::string OverhangText(const BoxCheck& check)
{
    std::string text;
    const std::pair<const char*, double> sides[] = {
        {"left", check.left}, {"top", check.top}, {"right", check.right}, {"bottom", check.bottom}};
    for (const auto& [side, by] : sides) {
        if (by > 0)
            text += (text.empty() ? "" : ", ") + std::string(side) + " " + Points(by);
    }
    return text;
}

std::string BoxCheckText(const std::string& name, const BoxCheck& check)
{
    switch (check.outcome) {
    case BoxCheck::Outcome::Inside: return {};
    case BoxCheck::Outcome::Outside: return name + ": the drawing extends past its box: " + OverhangText(check);
    case BoxCheck::Outcome::Empty: return name + ": the figure draws nothing";
    case BoxCheck::Outcome::Failed:
        return name + ": the box could not be checked: " + check.error.substr(0, check.error.find('\n'));
    }
    return {};
}

std::vector<BoxCheck> CheckBoxes(const std::vector<std::string>& epsPaths, const std::string& program,
                                 const std::function<bool()>& stop)
{
    std::vector<BoxCheck> checks(epsPaths.size());
    platform::RemoveAbandonedWorkFolders(kWorkFolderPrefix);
    const platform::WorkFolder folder(kWorkFolderPrefix);
    if (!folder.IsOpen()) {
        for (BoxCheck& check : checks)
            check.error = "No private folder can be made for Ghostscript.";
        return checks;
    }
    std::vector<InkFigure> figures;
    std::vector<size_t> measured;   // the check each figure handed to Ghostscript belongs to
    for (size_t i = 0; i < epsPaths.size(); ++i) {
        const PreparedFigure figure(epsPaths[i], folder.Path(), "figure-" + std::to_string(i) + ".eps", stop);
        if (!figure.Ready()) {
            checks[i].error = figure.ErrorText();
            continue;
        }
        checks[i].width = figure.Width();
        checks[i].height = figure.Height();
        figures.push_back({figure.Path(), figure.Width(), figure.Height()});
        measured.push_back(i);
    }
    const std::vector<Ink> inks = InkRun(folder.Path(), program).Measure(figures, stop);
    for (size_t k = 0; k < inks.size(); ++k)
        checks[measured[k]] = CompareBox(figures[k].width, figures[k].height, inks[k]);
    return checks;
}

std::vector<std::string> BoxCheckLines(const std::vector<std::string>& names, const std::vector<std::string>& epsPaths,
                                       const std::string& program, const std::function<bool()>& stop)
{
    std::vector<std::string> lines;
    const std::vector<BoxCheck> checks = CheckBoxes(epsPaths, program, stop);
    for (size_t i = 0; i < checks.size(); ++i) {
        std::string line = BoxCheckText(i < names.size() ? names[i] : epsPaths[i], checks[i]);
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace preview
