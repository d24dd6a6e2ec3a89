// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/RunMessages.h"

#include "ghostscript/GsOptions.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"

#include <iterator>

namespace {

// Which of the figure's files a message names.
enum class Names { None, Eps, Pdf, TempEps };
// What a message adds below the file it names.
enum class Cause { None, GsError, WriteError };

struct Wording {
    std::string text;
    Names names;
    Cause cause;
};

Wording WordingOf(const FigureOutcome& outcome)
{
    switch (outcome.code) {
    case cnv::kTooLarge: return {"File size must be less than 2Gb!", Names::None, Cause::None};
    case cnv::kCannotCreateStreamedTemp: return {"Cannot create temporary file:", Names::TempEps, Cause::None};
    case cnv::kCannotOpen: return {"Cannot open the file:", Names::Eps, Cause::None};
    case cnv::kNoBox: return {"Cannot find bounding box in the file:", Names::Eps, Cause::None};
    case cnv::kCorruptBox: return {"Corrupted bounding box in the file:", Names::Eps, Cause::None};
    case cnv::kCannotWriteTemp: return {"Cannot write the file:", Names::TempEps, Cause::None};
    case cnv::kGsFailed: return {"Ghostscript could not convert the file:", Names::Eps, Cause::GsError};
    case cnv::kPageNotBox:
        return {"Ghostscript did not make one page of the bounding box of the file:", Names::Eps, Cause::None};
    case cnv::kGsTimedOut:
        return {"Ghostscript did not finish the file within the time limit of " +
                    std::to_string(outcome.timeLimitSeconds) + " s:",
                Names::Eps, Cause::None};
    case cnv::kCannotWritePdf: return {"Cannot write the file:", Names::Pdf, Cause::WriteError};
    case cnv::kNoPostScript: return {"Cannot find the PostScript section in the file:", Names::Eps, Cause::None};
    case cnv::kUnexpected: return {"Unexpected error while converting the file:", Names::Eps, Cause::None};
    case cnv::kDrawsNothing:
        return {"The figure draws nothing, so it has no drawing's box to convert to:", Names::Eps, Cause::None};
    case cnv::kBoxNotMeasured: return {"Cannot measure the drawing's box of the file:", Names::Eps, Cause::GsError};
    default: return {"Undocumented error", Names::None, Cause::None};
    }
}

const std::string& Named(const FigureOutcome& outcome, Names names)
{
    static const std::string none;
    switch (names) {
    case Names::Eps: return outcome.epsPath;
    case Names::Pdf: return outcome.pdfPath;
    case Names::TempEps: return outcome.tempEpsPath;
    case Names::None: break;
    }
    return none;
}

const std::string& CauseOf(const FigureOutcome& outcome, Cause cause)
{
    static const std::string none;
    switch (cause) {
    case Cause::GsError: return outcome.gsError;
    case Cause::WriteError: return outcome.writeError;
    case Cause::None: break;
    }
    return none;
}

// A part of a line as it stands on its own: without the blanks around it and the colon that
// led to what came below it in the box.
std::string Trimmed(const std::string& part)
{
    const size_t start = part.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    size_t end = part.size();
    while (end > start && (part[end - 1] == ' ' || part[end - 1] == ':'))
        --end;
    return part.substr(start, end - start);
}

void AddPart(std::string& line, const std::string& part)
{
    const std::string trimmed = Trimmed(part);
    if (!trimmed.empty())
        line += (line.empty() ? "" : ": ") + trimmed;
}

}  // namespace

std::string FigureMessage(const FigureOutcome& outcome)
{
    if (outcome.Converted())
        return {};
    const Wording wording = WordingOf(outcome);
    std::string message = wording.text;
    if (wording.names != Names::None)
        message += "\r\r" + Named(outcome, wording.names);
    for (const std::string* cause : {&CauseOf(outcome, wording.cause), &outcome.writeHint}) {
        if (!cause->empty())
            message += "\r\r" + *cause;
    }
    return message;
}

std::string FigureLine(const FigureOutcome& outcome)
{
    if (outcome.Converted())
        return {};
    const Wording wording = WordingOf(outcome);
    std::string line;
    AddPart(line, wording.text);
    // The line names the figure already; another file it names stands in it whole.
    const std::string& named = Named(outcome, wording.names);
    if (!named.empty() && named != outcome.epsPath)
        line += ": " + named;
    AddPart(line, CauseOf(outcome, wording.cause));
    AddPart(line, outcome.writeHint);
    return line;
}

std::string FigureBoxLine(const FigureOutcome& outcome)
{
    return outcome.Converted() && outcome.boxChecked ? preview::BoxFindingText(outcome.box) : std::string();
}

std::string FigureNote(const FigureOutcome& outcome)
{
    if (outcome.Cut()) {
        std::string finding = preview::BoxFindingText(outcome.box);
        finding[0] = static_cast<char>(finding[0] - 'a' + 'A');
        return finding + "; the PDF cuts it off. F3 shows it in the Preview.";
    }
    std::string note = FigureMessage(outcome);
    for (char& c : note) {
        if (c == '\r')
            c = '\n';
    }
    return note;
}

std::string RunSummaryText(int converted, int failed, int cut, bool cancelled)
{
    std::string text = std::to_string(converted) + " converted";
    if (cut > 0)
        text += " (" + std::to_string(cut) + (cut == 1 ? " draws past its box)" : " draw past their box)");
    if (failed > 0)
        text += ", " + std::to_string(failed) + " failed";
    return cancelled ? text + "; the run was cancelled" : text;
}

namespace {

// The lines of the message, each after a carriage return, the second one empty.
std::string GsStartErrorText()
{
    const std::string program = platform::kGsExecutableName;
    const std::string lines[] = {
        "Error: Execution of " + platform::ChangeFileExt(program, "") + " failed!",
        "",
        "Common cure:",
        "   Check if there is a path to the " + program + " declared in the " + platform::kSearchPathVariable +
            " variable!",
        "or better:",
        "   Configure the vellora!",
    };
    std::string text = lines[0];
    for (size_t i = 1; i < std::size(lines); ++i)
        text += "\r" + lines[i];
    return text;
}

}  // namespace

std::string RunRefusalMessage(const RunCheck& check)
{
    switch (check.refusal) {
    case RunRefusal::Parameter: return RefusedGsOptionText(check.word);
    case RunRefusal::Program: return RefusedGsProgramText(check.word);
    case RunRefusal::NoGhostscript: return GsStartErrorText();
    case RunRefusal::None: break;
    }
    return {};
}

ConsoleLine RunRefusalLine(const RunCheck& check)
{
    switch (check.refusal) {
    case RunRefusal::Parameter:
    case RunRefusal::Program: return {"configuration", RunRefusalMessage(check)};
    case RunRefusal::NoGhostscript:
        return {"cannot start Ghostscript", check.word + " is not found; put " + platform::kGsExecutableName + " on " +
                                                platform::kSearchPathVariable + " or configure its path"};
    case RunRefusal::None: break;
    }
    return {};
}
