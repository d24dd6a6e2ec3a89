// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the program's dialogs: designed geometry without layouts, the close handling run on
// every way a dialog ends (buttons, Esc, the frame, a worker's end step), and a cancel button
// that Esc presses.
#pragma once

#include <QDialog>

class QPushButton;
class QWidget;

namespace toolkit {

class Form : public QDialog {
public:
    explicit Form(QWidget* parent = nullptr);

    // Shows the dialog modally and returns its modal result. When the show ends, the screen
    // cursor goes back to what it was, or to the default if someone changed it meanwhile.
    int ShowModal();
    // Ends a modal show with this result, through the close handling.
    void CloseWithResult(int result);
    int ModalResult() const { return modalResult_; }
    void SetClientSize(int width, int height) { resize(width, height); }
    // Enter presses the default button, Esc the cancel button.
    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* CancelButton() const { return cancelButton_; }

    // Every request to end the dialog comes through close().
    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    virtual void FormShow() {}
    virtual void FormResize() {}
    // The close handling. Return false to keep the dialog open.
    virtual bool FormClose() { return true; }

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* cancelButton_ = nullptr;
    int modalResult_ = QDialog::Rejected;
};

// The designed font: a narrow 8-point sans, DejaVu Sans at 11 px.
void ApplyDesignFont();
// Widens a label or check box to its size hint when its caption does not fit its designed width.
void FitCaption(QWidget* widget);

}  // namespace toolkit
