// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Form.h"
#include "toolkit/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace toolkit {

// Sends each way of ending a dialog through one gate. done, accept and reject store a result and
// call close(); closeEvent then asks FormClose, and only its consent lets QDialog::done end the
// exec that ShowModal waits in.
Form::Form(QWidget* parent)
    : QDialog(parent)
{
}

int Form::ShowModal()
{
    const Cursor before = ScreenCursor();
    const int changesBefore = ScreenCursorChanges();
    modalResult_ = QDialog::Rejected;
    exec();
    SetScreenCursor(ScreenCursorChanges() == changesBefore ? before : Cursor::Default);
    return modalResult_;
}

void Form::CloseWithResult(int result)
{
    modalResult_ = result;
    close();
}

void Form::SetDefaultButton(QPushButton* button)
{
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setDefault(false);
    if (button)
        button->setDefault(true);
}

void Form::done(int result)
{
    CloseWithResult(result);
}

void Form::accept()
{
    CloseWithResult(QDialog::Accepted);
}

void Form::reject()
{
    CloseWithResult(QDialog::Rejected);
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window, and
    // must not run FormShow again.
    if (!event->spontaneous())
        FormShow();
}

void Form::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void Form::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Calls the base version by name: the override would call close() and come back here.
    QDialog::done(modalResult_);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc stops here even without a usable cancel button, because QDialog would otherwise
        // reject the dialog.
        if (cancelButton_ && cancelButton_->isEnabled() && cancelButton_->isVisible())
            cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ApplyDesignFont()
{
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    QApplication::setFont(font);
}

void FitCaption(QWidget* widget)
{
    const int wanted = widget->sizeHint().width();
    // Only ever widens; the height stays.
    if (wanted > widget->width())
        widget->resize(wanted, widget->height());
}

}  // namespace toolkit
