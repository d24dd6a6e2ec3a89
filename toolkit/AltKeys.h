// SPDX-License-Identifier: GPL-3.0-or-later
// Alt with a letter is a command key, never typing: where no menu or button takes it, it must not
// reach a text field either (a field that selected its text on focus would lose all of it).
#pragma once

class QEvent;
class QObject;

namespace toolkit {

// Applies the rule to every text field of the application.
void KeepAltKeysOutOfTextFields();
// Whether a key press event is Alt with a printable character, bound for a field that types.
bool IsAltTypingInTextField(QObject* receiver, const QEvent* event);

}  // namespace toolkit
