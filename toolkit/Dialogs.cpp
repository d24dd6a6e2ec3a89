// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Dialogs.h"
#include "toolkit/Text.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace toolkit {

namespace {

// Shows message boxes and file dialogs through one replaceable provider. MessageDlg, Confirm and
// FileDialog::Execute build a request and pass it to Dialogs(), which picks the installed provider
// or the Qt one. The Qt provider turns the request into a QMessageBox or QFileDialog, runs it
// modally and translates the outcome into the toolkit's own results, so callers don't touch Qt's
// dialog types.
const char* TitleOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Confirmation: return "Confirm";
    case MsgKind::Information: return "Information";
    case MsgKind::Error: return "Error";
    }
    return "";
}

MsgButtons DefaultButtons(MsgKind kind)
{
    return kind == MsgKind::Confirmation ? MsgButtons::YesNo : MsgButtons::Ok;
}

// "Description|pattern|..." becomes Qt's "Description (pattern)" list.
QStringList NameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromUtf8(filter.c_str()).split('|');
    QStringList filters;
    // Takes the parts in pairs and drops a last one without a partner: "Text|*.txt;*.md|Rest"
    // gives just "Text (*.txt *.md)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        // A description that already shows its patterns in parentheses stays as it is, so that
        // they don't appear twice.
        filters << (parts[i].contains('(' + patterns + ')') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters;
}

class QtDialogProvider : public DialogProvider {
public:
    MsgResult ShowMessage(const MessageRequest& request) override
    {
        // Without an active window the parent is null and the box stands on its own.
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(ToQt(request.title));
        box.setTextFormat(Qt::PlainText);   // a file name is shown as it is, never as markup
        box.setText(ToQt(request.text));
        box.setIcon(request.kind == MsgKind::Confirmation ? QMessageBox::Question
                    : request.kind == MsgKind::Error      ? QMessageBox::Critical
                                                          : QMessageBox::Information);
        switch (request.buttons) {
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::AbortRetry: box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry); break;
        }
        // exec blocks this call but runs an event loop of its own, so timers and queued calls
        // still run meanwhile.
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::Retry: return MsgResult::Retry;
        case QMessageBox::Abort: return MsgResult::Abort;
        case QMessageBox::Ok: return MsgResult::Ok;
        default:
            // Closing the box without a button counts as its negative answer.
            return request.buttons == MsgButtons::YesNo ? MsgResult::No
                 : request.buttons == MsgButtons::AbortRetry ? MsgResult::Abort : MsgResult::Ok;
        }
    }

    bool RunFileDialog(const FileDialogOptions& o, std::vector<std::string>& chosen) override
    {
        QFileDialog dialog(QApplication::activeWindow(), ToQt(o.title));
        dialog.setAcceptMode(o.kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // multiSelect wins over fileMustExist, as ExistingFiles already demands existing files.
        // Saving keeps Qt's default mode, which accepts a new name.
        if (o.kind == FileDialogKind::Open)
            dialog.setFileMode(o.multiSelect ? QFileDialog::ExistingFiles
                               : o.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(NameFilters(o.filter));
        if (!o.defaultExt.empty())
            dialog.setDefaultSuffix(ToQt(o.defaultExt));
        if (!o.initialDir.empty())
            dialog.setDirectory(PathToQt(o.initialDir));
        // A name with wildcards ("*.config") shows the filter in the name field of the system's
        // own dialog; Qt's would save under that name as it stands, so the filter alone shows it.
        if (!o.fileName.empty() && o.fileName.find_first_of("*?") == std::string::npos)
            dialog.selectFile(PathToQt(o.fileName));
        // Qt asks before overwriting by default and its option turns that off, hence the negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !o.overwritePrompt);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Cleared after acceptance only, so a cancelled dialog leaves the caller's list as it was.
        chosen.clear();
        for (const QString& file : dialog.selectedFiles())
            chosen.push_back(NativePathFromQt(file));
        return !chosen.empty();
    }
};

QtDialogProvider g_qtProvider;
// Null selects g_qtProvider. An installed provider must outlive its use here, or be replaced
// first.
DialogProvider* g_provider = nullptr;

}  // namespace

void SetDialogProvider(DialogProvider* provider)
{
    g_provider = provider;
}

DialogProvider& Dialogs()
{
    return g_provider ? *g_provider : g_qtProvider;
}

MsgResult MessageDlg(MsgKind kind, const std::string& text)
{
    return MessageDlg(kind, text, DefaultButtons(kind));
}

MsgResult MessageDlg(MsgKind kind, const std::string& text, MsgButtons buttons)
{
    return Dialogs().ShowMessage({kind, TitleOf(kind), text, buttons});
}

bool Confirm(const std::string& text)
{
    // Closing the box also refuses, since the Qt provider reports that as No.
    return MessageDlg(MsgKind::Confirmation, text) != MsgResult::No;
}

bool FileDialog::Execute()
{
    // A local list keeps Files and the remembered name unchanged when the user cancels.
    std::vector<std::string> chosen;
    if (!Dialogs().RunFileDialog(Options, chosen))
        return false;
    Files = chosen;
    // front() needs at least one name, so a provider may return true only with a filled list. Of
    // several files the first is remembered.
    Options.fileName = chosen.front();
    return true;
}

}  // namespace toolkit
