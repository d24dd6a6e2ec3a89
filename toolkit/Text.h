// SPDX-License-Identifier: GPL-3.0-or-later
// Byte texts at the widget boundary: the program keeps std::string (UTF-8 here), widgets QString.
#pragma once

#include <QString>
#include <string>

namespace toolkit {

// A message or caption for a widget; CR line breaks become line breaks.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);
// A path as the file system names it, for showing, and back.
QString PathToQt(const std::string& path);
std::string PathFromQt(const QString& path);
// A path as Qt's file services name it (with slashes on every system), as the program does.
std::string NativePathFromQt(const QString& path);

}  // namespace toolkit
