// Tree views whose items are found by name.
//
// Every item has a name (unique in the tree, compared without regard to case), a shown text,
// a value and two image numbers (1-based into the tree's image list; 0 = none). Expanding
// an item calls ItemExpanding() before its children are shown (fill lazy branches there);
// a change of the current item calls SelectionChanged().
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <QVariant>

#include <functional>

namespace platform::gui {

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* owner, int id = 0);

    void SetImageList(QList<QIcon> images) { images_ = std::move(images); }
    // Adds an item below `parentName` (empty: at the root). `sorted`: by text, without regard
    // to case, among its siblings; else appended. Answers nullptr when the name is taken.
    QTreeWidgetItem* AddItem(const QString& parentName, const QString& name, const QString& text, const QVariant& value,
                             int image = 0, int selectedImage = 0, bool sorted = false);
    QTreeWidgetItem* GetItem(const QString& name) const;
    bool DeleteItem(const QString& name);
    void DeleteAll();
    static QString ItemName(const QTreeWidgetItem* item);
    static QVariant ItemValue(const QTreeWidgetItem* item);
    static void SetItemValue(QTreeWidgetItem* item, const QVariant& value);

    bool Expand(const QString& name);
    bool SelectItem(const QString& name);
    QTreeWidgetItem* SelectedItem() const { return currentItem(); }

    std::function<void(QTreeWidgetItem*)> ItemExpanding;
    std::function<void(QTreeWidgetItem*)> SelectionChanged;

private:
    void forget(QTreeWidgetItem* item);
    void applyImage(QTreeWidgetItem* item, bool selected);
    QHash<QString, QTreeWidgetItem*> byName_;
    QList<QIcon> images_;
};

}  // namespace platform::gui
