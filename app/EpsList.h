// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's list of EPS files: paths with check marks, kept as the file system's raw bytes
// beside the text shown, with an index that answers "already listed?" at once however long the
// list is. A model of Qt Core, so the window shows it, yet no widget is needed to use it.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class RunRecord;

class EpsList : public QAbstractListModel {
public:
    explicit EpsList(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Contains(const std::string& path) const;
    // Appends the path unticked, by its long name (LongPathName), unless the list already holds
    // it. True when it was appended.
    bool Add(const std::string& path);

    const std::string& Path(int i) const { return entries_[static_cast<size_t>(i)].path; }
    const QString& Text(int i) const { return entries_[static_cast<size_t>(i)].text; }
    bool Checked(int i) const { return entries_[static_cast<size_t>(i)].checked; }
    void SetChecked(int i, bool checked);
    // Rewrites the check marks of the first n entries from ticked(path), in one update.
    void SetCheckedFromFirst(int n, const std::function<bool(const std::string&)>& ticked);
    // Ticks exactly those of the first n entries that the run is done with (RunRecord::Done):
    // converted by it, or with a PDF beside them already and not begun by it.
    void TickDoneAmongFirst(int n, const RunRecord& run);
    // What each entry the run began says after it, its tooltip (RunRecord::NoteOf): why it
    // failed, or that its drawing extends past its box; an entry the run did not begin keeps its
    // note.
    void NoteAfter(const RunRecord& run);
    const QString& Note(int i) const { return entries_[static_cast<size_t>(i)].note; }

    void RemoveAt(int i);
    // Removes the ticked entries among the first n, keeping the order of the rest. Returns how
    // many went.
    int RemoveCheckedAmongFirst(int n);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Entry {
        std::string path;   // the bytes every file operation uses
        QString text;       // what the list and the path field show
        bool checked = false;
        QString note;       // its tooltip: what the last run that began it said of it
    };
    std::vector<Entry> entries_;
    std::unordered_set<std::string> keys_;   // FileIdentityKey of every entry
};
