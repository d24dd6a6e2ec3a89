// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <regex>

namespace testutil {

using toolkit::MsgButtons;
using toolkit::MsgKind;
using toolkit::MsgResult;

std::string KindName(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Confirmation: return "confirmation";
    case MsgKind::Information: return "information";
    case MsgKind::Error: return "error";
    }
    return "?";
}

namespace {

std::string Printable(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

MsgResult NegativeAnswer(MsgButtons buttons)
{
    return buttons == MsgButtons::YesNo ? MsgResult::No
         : buttons == MsgButtons::AbortRetry ? MsgResult::Abort : MsgResult::Ok;
}

}  // namespace

ScriptedDialogs::ScriptedDialogs()
{
    toolkit::SetDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    toolkit::SetDialogProvider(nullptr);
    for (const Step& step : script_) {
        ADD_FAILURE() << "expected but never shown: "
                      << (step.isMessage ? KindName(step.kind) + " box \"" + Printable(step.text) + "\""
                                         : std::string("a file dialog"));
    }
}

ScriptedDialogs& ScriptedDialogs::ExpectMessage(MsgKind kind, const std::string& text, MsgResult answer,
                                                std::function<void()> whileShown)
{
    script_.push_back({true, kind, text, answer, {}, std::move(whileShown)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectMessageMatching(MsgKind kind, const std::string& pattern, MsgResult answer,
                                                        std::function<void()> whileShown)
{
    script_.push_back({true, kind, pattern, answer, {}, std::move(whileShown), true});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ExpectFileDialog(std::vector<std::string> files, std::function<void()> whileShown)
{
    script_.push_back({false, MsgKind::Information, {}, MsgResult::Ok, std::move(files), std::move(whileShown)});
    return *this;
}

MsgResult ScriptedDialogs::ShowMessage(const toolkit::MessageRequest& request)
{
    messages_.push_back(request);
    if (script_.empty() || !script_.front().isMessage) {
        ADD_FAILURE() << "unexpected " << KindName(request.kind) << " box \"" << Printable(request.text) << "\"";
        return NegativeAnswer(request.buttons);
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    EXPECT_EQ(KindName(step.kind), KindName(request.kind)) << "box \"" << Printable(request.text) << "\"";
    if (step.isPattern)
        EXPECT_TRUE(std::regex_match(request.text, std::regex(step.text)))
            << "\"" << Printable(request.text) << "\" does not match " << Printable(step.text);
    else
        EXPECT_EQ(Printable(step.text), Printable(request.text));
    if (step.whileShown)
        step.whileShown();
    return step.answer;
}

bool ScriptedDialogs::RunFileDialog(const toolkit::FileDialogOptions& options, std::vector<std::string>& chosen)
{
    fileDialogs_.push_back(options);
    if (script_.empty() || script_.front().isMessage) {
        ADD_FAILURE() << "unexpected file dialog (filter \"" << options.filter << "\")";
        return false;
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.whileShown)
        step.whileShown();
    chosen = step.files;
    return !chosen.empty();
}

}  // namespace testutil
