// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EpsList.h"

#include "convert/RunRecord.h"
#include "platform/Files.h"
#include "toolkit/Text.h"

#include <algorithm>

EpsList::EpsList(QObject* parent)
    : QAbstractListModel(parent)
{
}

bool EpsList::Contains(const std::string& path) const
{
    return keys_.count(platform::FileIdentityKey(platform::LongPathName(path))) != 0;
}

bool EpsList::Add(const std::string& given)
{
    // By its long name, whichever name it came by: one entry, and its PDF takes the long name.
    const std::string path = platform::LongPathName(given);
    if (!keys_.insert(platform::FileIdentityKey(path)).second)
        return false;
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back({path, toolkit::PathToQt(path), false, {}});
    endInsertRows();
    return true;
}

void EpsList::SetChecked(int i, bool checked)
{
    Entry& e = entries_[static_cast<size_t>(i)];
    if (e.checked == checked)
        return;
    e.checked = checked;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void EpsList::SetCheckedFromFirst(int n, const std::function<bool(const std::string&)>& ticked)
{
    n = std::min(n, Count());
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        Entry& e = entries_[static_cast<size_t>(i)];
        e.checked = ticked(e.path);
    }
    emit dataChanged(index(0), index(n - 1), {Qt::CheckStateRole});
}

void EpsList::TickDoneAmongFirst(int n, const RunRecord& run)
{
    SetCheckedFromFirst(n, [&run](const std::string& path) { return run.Done(path); });
}

void EpsList::NoteAfter(const RunRecord& run)
{
    if (entries_.empty())
        return;
    for (Entry& e : entries_) {
        if (run.Started(e.path))
            e.note = toolkit::PathToQt(run.NoteOf(e.path));
    }
    emit dataChanged(index(0), index(Count() - 1), {Qt::ToolTipRole});
}

void EpsList::RemoveAt(int i)
{
    beginRemoveRows(QModelIndex(), i, i);
    keys_.erase(platform::FileIdentityKey(entries_[static_cast<size_t>(i)].path));
    entries_.erase(entries_.begin() + i);
    endRemoveRows();
}

int EpsList::RemoveCheckedAmongFirst(int n)
{
    n = std::min(n, Count());
    const auto firstChecked = std::find_if(entries_.begin(), entries_.begin() + std::max(n, 0),
                                           [](const Entry& e) { return e.checked; });
    if (firstChecked == entries_.begin() + std::max(n, 0))
        return 0;
    // One reset instead of a removal per entry: a list of many thousand entries stays quick.
    beginResetModel();
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    int removed = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (static_cast<int>(i) < n && e.checked) {
            keys_.erase(platform::FileIdentityKey(e.path));
            ++removed;
        } else {
            kept.push_back(std::move(e));
        }
    }
    entries_.swap(kept);
    endResetModel();
    return removed;
}

void EpsList::Clear()
{
    beginResetModel();
    entries_.clear();
    keys_.clear();
    endResetModel();
}

int EpsList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant EpsList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const Entry& e = entries_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return e.text;
    if (role == Qt::CheckStateRole)
        return e.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole && !e.note.isEmpty())
        return e.note;
    return {};
}

bool EpsList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= Count() || role != Qt::CheckStateRole)
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags EpsList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}
