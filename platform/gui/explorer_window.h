// Explorer windows: a tree beside a list, split by a movable bar.
#pragma once

#include <QPointer>
#include <QWidget>

class QSplitter;

namespace platform::gui {

class ListView;
class TreeView;

class ExplorerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerWindow(QWidget* owner);

    QWidget* Owner() const { return owner_; }
    TreeView* Tree() const { return tree_; }
    ListView* List() const { return list_; }
    QSplitter* Splitter() const { return splitter_; }

private:
    QPointer<QWidget> owner_;
    QSplitter* splitter_;
    TreeView* tree_;
    ListView* list_;
};

}  // namespace platform::gui
