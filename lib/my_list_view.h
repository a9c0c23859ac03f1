// The system's list view: remembers its column captions, sorts by the column its data
// window names, and sizes its columns to their contents.
//
// Rows compare by the values stored for the sorted column (numbers numerically, dates in
// time order, texts in the run-time text order of lib/text_order.h), greatest first unless
// the list's style carries LVS_SORTDESCENDING. Rows without a value in that column go after all others, in their
// previous order, whichever the direction.
#pragma once

#include "platform/gui/list_view.h"

class MyListView : public platform::gui::ListView {
    Q_OBJECT
public:
    explicit MyListView(QWidget* owner, int id = 0);

    MyListView& SaveCaption();
    MyListView& RestoreCaption();
    // The comparison of two rows for the sort: negative puts `a` first.
    int SortLV(const platform::gui::ListViewItem* a, const platform::gui::ListViewItem* b) const;
    MyListView& AutoSize();

    const QStringList& SavedCaptions() const { return captions_; }

private:
    QStringList captions_;
};
