#include "toolkit/Form.h"
#include "toolkit/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace toolkit {

TDialog::TDialog(QWidget* parent)
    : QDialog(parent)
{
}

int TDialog::ShowModal()
{
    const Cursor before = ScreenCursor();
    const int changesBefore = ScreenCursorChanges();
    modalResult_ = QDialog::Rejected;
    exec();
    SetScreenCursor(ScreenCursorChanges() == changesBefore ? before : Cursor::Default);
    return modalResult_;
}

void TDialog::CloseWithResult(int result)
{
    modalResult_ = result;
    close();
}

void TDialog::SetDefaultButton(QPushButton* button)
{
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setDefault(false);
    if (button)
        button->setDefault(true);
}

void TDialog::done(int result)
{
    CloseWithResult(result);
}

void TDialog::accept()
{
    CloseWithResult(QDialog::Accepted);
}

void TDialog::reject()
{
    CloseWithResult(QDialog::Rejected);
}

void TDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TDialog::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::done(modalResult_);
}

void TDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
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
    if (wanted > widget->width())
        widget->resize(wanted, widget->height());
}

}  // namespace toolkit
