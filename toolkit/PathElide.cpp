// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/PathElide.h"

#include "platform/Names.h"

namespace toolkit {

namespace {

bool IsDelimiter(QChar c)
{
    return c.unicode() < 0x80 && platform::IsPathDelimiter(static_cast<char>(c.unicode()));
}

// Where the last name starts, behind its delimiter; -1 without one.
qsizetype LastDelimiter(const QString& path)
{
    for (qsizetype i = path.size(); i > 0; --i) {
        if (IsDelimiter(path.at(i - 1)))
            return i - 1;
    }
    return -1;
}

const QString kEllipsis = QStringLiteral("\u2026");

// Never between the two halves of a character outside the basic plane.
qsizetype StartLength(const QString& text, qsizetype n)
{
    return (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) ? n - 1 : n;
}

qsizetype EndLength(const QString& text, qsizetype n)
{
    const qsizetype from = text.size() - n;
    return (n > 0 && from > 0 && text.at(from).isLowSurrogate()) ? n - 1 : n;
}

// The longest n in [0, most] for which fits(n) holds, fits being true up to some n and false beyond.
qsizetype LongestFitting(qsizetype most, const std::function<bool(qsizetype)>& fits)
{
    if (!fits(0))
        return -1;
    qsizetype low = 0, high = most;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

}  // namespace

QString ElidePath(const QString& path, int width, const std::function<int(const QString&)>& widthOf)
{
    if (widthOf(path) <= width)
        return path;
    const qsizetype cut = LastDelimiter(path);
    const QString head = cut > 0 ? path.left(cut) : QString();
    const QString name = cut > 0 ? path.mid(cut) : path;   // with its delimiter

    const auto withStart = [&](qsizetype n) { return head.left(StartLength(head, n)) + kEllipsis + name; };
    const qsizetype kept = LongestFitting(head.size(), [&](qsizetype n) { return widthOf(withStart(n)) <= width; });
    if (kept >= 0)
        return withStart(kept);

    // Not even the name fits: the end of it tells most (its extension, its number).
    // A path from the root keeps the root's delimiter in front.
    const bool fromRoot = !path.isEmpty() && IsDelimiter(path.front()) && path.front() != ':';
    const QString lead = fromRoot ? QString(path.front()) + kEllipsis : kEllipsis;
    const auto withEnd = [&](qsizetype n) { return lead + name.right(EndLength(name, n)); };
    const qsizetype end = LongestFitting(name.size(), [&](qsizetype n) { return widthOf(withEnd(n)) <= width; });
    return end >= 0 ? withEnd(end) : kEllipsis;
}

}  // namespace toolkit
