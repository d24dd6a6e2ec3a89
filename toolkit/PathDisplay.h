// SPDX-License-Identifier: GPL-3.0-or-later
// Paths shown in a status bar or a read-only field that may be too narrow for them: shortened in
// the middle and always shown from their start, however long the one before was.
#pragma once

#include <string>

class QLineEdit;
class QStatusBar;

namespace toolkit {

void ShowPathInStatusBar(QStatusBar* bar, const std::string& path);
void ShowPathInField(QLineEdit* field, const std::string& path);
// The widths the texts get there.
int StatusBarTextWidth(const QStatusBar* bar);
int FieldTextWidth(const QLineEdit* field);

}  // namespace toolkit
