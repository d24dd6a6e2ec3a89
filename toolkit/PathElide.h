// SPDX-License-Identifier: GPL-3.0-or-later
// Long paths shortened in the middle to fit a width: the start is kept, then "…", then the last
// name whole, so that one look tells where a folder lies and which one it is.
#pragma once

#include <QString>

#include <functional>

namespace toolkit {

// widthOf measures a text as it will be drawn. A path that fits comes back unchanged; a last
// name too long for the width keeps its end after "…" (and a root's delimiter, "/…").
QString ElidePath(const QString& path, int width, const std::function<int(const QString&)>& widthOf);

}  // namespace toolkit
