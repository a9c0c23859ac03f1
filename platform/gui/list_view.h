// List views: named columns, rows carrying one value per column, a sort comparator.
//
// Columns are addressed by a name (compared without regard to case) or by a 1-based index.
// A row's value of a column is the value itself (a number, a date, a text); its display text
// is shown. SortItems() orders the rows with the comparator given to EnableSort: a negative
// answer puts the first row before the second. The sort is stable, so rows that compare
// equal keep their order.
//
// The list style keeps the class library's sort bits (LVS_SORTASCENDING, LVS_SORTDESCENDING);
// the extended style maps grid lines, movable column headers and full-row selection onto Qt.
// Grid lines are drawn over the style's own look of a row, so that a selected row shows the
// style's highlight with and without focus.
// A click on a column header reaches the nearest enclosing DataWindow's ListViewColumnClick.
#pragma once

#include <QTreeWidget>
#include <QVariant>

#include <functional>

namespace platform::gui {

enum ListViewStyle : int { LVS_SORTASCENDING = 0x10, LVS_SORTDESCENDING = 0x20 };
enum ListViewExStyle : int { LVS_EX_GRIDLINES = 0x1, LVS_EX_HEADERDRAGDROP = 0x10, LVS_EX_FULLROWSELECT = 0x20 };
enum class ListViewMode { Icon, SmallIcon, List, Report };

class ListView;
class GridLineDelegate;

class ListViewItem : public QTreeWidgetItem {
public:
    ListViewItem() = default;
    // Sets the value of a column and shows it (`display` when given, else the value's text).
    void SetValue(const ListView* view, const QString& column, const QVariant& value, const QString& display = {});
    QVariant GetValue(const ListView* view, const QString& column) const;
    void SetValue(int column, const QVariant& value, const QString& display = {});
    QVariant GetValue(int column) const;
};

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    using Comparator = std::function<int(const ListViewItem*, const ListViewItem*)>;

    explicit ListView(QWidget* owner, int id = 0);

    // Appends a column; answers its 1-based index.
    int AddColumn(const QString& name, const QString& caption, int width = 80);
    int ColumnCount() const { return columnCount(); }
    // 1-based; 0 when unknown.
    int ColumnIndex(const QString& name) const;
    QString ColumnName(int index) const;
    QString Caption(int index) const;
    void SetCaption(int index, const QString& caption);

    ListViewItem* AddItem(ListViewItem* item);
    ListViewItem* Item(int row) const;  // 0-based row
    int ItemCount() const { return topLevelItemCount(); }

    void EnableSort(Comparator comparator) { comparator_ = std::move(comparator); }
    void SortItems();

    int Style() const { return style_; }
    void SetStyle(int style) { style_ = style; }
    int ExtendedStyle() const { return exStyle_; }
    void SetExtendedStyle(int style);

    void SetViewMode(ListViewMode mode) { mode_ = mode; }
    ListViewMode ViewMode() const { return mode_; }

    // Each column as wide as the wider of its contents and its header.
    void AutoSizeColumn(int index);

signals:
    void columnClicked(const QString& name);

private:
    void headerClicked(int section);
    QStringList names_;
    Comparator comparator_;
    int style_ = 0;
    int exStyle_ = 0;
    GridLineDelegate* gridLines_ = nullptr;
    QAbstractItemDelegate* plainDelegate_ = nullptr;
    ListViewMode mode_ = ListViewMode::Report;
};

}  // namespace platform::gui
