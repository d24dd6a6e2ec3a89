// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/AltKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace toolkit {

namespace {

class AltKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shortcuts and mnemonics have had their turn before a key press is delivered, so what
        // is left of Alt+letter would only be typed.
        return IsAltTypingInTextField(watched, event) || QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool IsAltTypingInTextField(QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
        return false;
    // Fields that take typing are the ones open to the input method; read-only ones are not.
    if (!static_cast<QWidget*>(receiver)->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Ctrl+Alt stands for AltGr on some keyboards, which does type.
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void KeepAltKeysOutOfTextFields()
{
    static AltKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new AltKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

}  // namespace toolkit
