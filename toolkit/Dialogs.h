// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program shows message boxes and file dialogs. Tests install a scripted
// provider in place of the real one, which shows QMessageBox and QFileDialog.
#pragma once

#include <string>
#include <vector>

namespace toolkit {

enum class MsgKind { Confirmation, Information, Error };
enum class MsgButtons { YesNo, Ok, AbortRetry };
enum class MsgResult { Yes, No, Ok, Abort, Retry };

struct MessageRequest {
    MsgKind kind;
    std::string title;   // "Confirm", "Information" or "Error"
    std::string text;    // CR marks a line break
    MsgButtons buttons;
};

enum class FileDialogKind { Open, Save };

// The settings of one file dialog, kept between uses like a form's dialog component.
struct FileDialogOptions {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;           // empty: the toolkit's default
    std::string filter;          // "Description|pattern|Description|pattern"
    std::string defaultExt;      // without the dot; empty for none
    std::string initialDir;
    std::string fileName;        // the initial file name; the chosen one after Execute
    bool multiSelect = false;
    bool fileMustExist = false;
    bool pathMustExist = false;
    bool overwritePrompt = false;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual MsgResult ShowMessage(const MessageRequest& request) = 0;
    // Returns false when cancelled; otherwise fills chosen with full paths.
    virtual bool RunFileDialog(const FileDialogOptions& options, std::vector<std::string>& chosen) = 0;
};

// Installs a provider (nullptr: the real one again). The provider is not owned.
void SetDialogProvider(DialogProvider* provider);
DialogProvider& Dialogs();

// A message box of the given kind with the kind's buttons (Yes/No, OK, OK).
MsgResult MessageDlg(MsgKind kind, const std::string& text);
MsgResult MessageDlg(MsgKind kind, const std::string& text, MsgButtons buttons);
// Asks a Yes/No confirmation; true unless the answer is No.
bool Confirm(const std::string& text);

// An open or save dialog with its options; remembers the chosen name for the next use.
class FileDialog {
public:
    FileDialogOptions Options;
    std::vector<std::string> Files;   // all chosen files of the last Execute
    std::string FileName() const { return Options.fileName; }
    bool Execute();
};

}  // namespace toolkit
