// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the message-box and file-dialog seam: each box or dialog the program
// shows must have been expected, in order; it is recorded and answered at once. Anything not
// expected fails the test immediately and gets the negative answer.
#pragma once

#include "toolkit/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testutil {

class ScriptedDialogs : public toolkit::DialogProvider {
public:
    ScriptedDialogs();    // installs itself as the program's provider
    ~ScriptedDialogs() override;   // uninstalls; fails when expected items were never shown

    // The next item is a message box of this kind and text, answered with answer. The optional
    // action runs while the box is "up", before the answer.
    ScriptedDialogs& ExpectMessage(toolkit::MsgKind kind, const std::string& text,
                                   toolkit::MsgResult answer, std::function<void()> whileShown = {});
    // The same, for a text that must match an ECMAScript regular expression (a path with a part
    // chosen at random, say).
    ScriptedDialogs& ExpectMessageMatching(toolkit::MsgKind kind, const std::string& pattern,
                                           toolkit::MsgResult answer, std::function<void()> whileShown = {});
    // The next item is a file dialog, answered with these files (none: the user cancels).
    ScriptedDialogs& ExpectFileDialog(std::vector<std::string> files, std::function<void()> whileShown = {});

    const std::vector<toolkit::MessageRequest>& Messages() const { return messages_; }
    const std::vector<toolkit::FileDialogOptions>& FileDialogs() const { return fileDialogs_; }
    size_t Pending() const { return script_.size(); }

    toolkit::MsgResult ShowMessage(const toolkit::MessageRequest& request) override;
    bool RunFileDialog(const toolkit::FileDialogOptions& options, std::vector<std::string>& chosen) override;

private:
    struct Step {
        bool isMessage;
        toolkit::MsgKind kind;
        std::string text;
        toolkit::MsgResult answer;
        std::vector<std::string> files;
        std::function<void()> whileShown;
        bool isPattern = false;
    };
    std::deque<Step> script_;
    std::vector<toolkit::MessageRequest> messages_;
    std::vector<toolkit::FileDialogOptions> fileDialogs_;
};

// Readable names for failure output.
std::string KindName(toolkit::MsgKind kind);

}  // namespace testutil
