#include "toolkit/Text.h"

#include <QFile>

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
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace toolkit
