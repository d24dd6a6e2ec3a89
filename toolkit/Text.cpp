// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Text.h"

#include <QDir>

namespace toolkit {

QString ToQt(const std::string& text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace('\r', '\n');
    return s;
}

std::string FromQt(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString PathToQt(const std::string& path)
{
    // The program's paths are UTF-8 on every system; the system's 8-bit code page may not be.
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQt(const QString& path)
{
    return path.toUtf8().toStdString();
}

std::string NativePathFromQt(const QString& path)
{
    return PathFromQt(QDir::toNativeSeparators(path));
}

}  // namespace toolkit
