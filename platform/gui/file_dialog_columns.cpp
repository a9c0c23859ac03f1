#include "platform/gui/file_dialog_columns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace platform::gui {
namespace {

// The columns of QFileSystemModel: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class DefaultLocaleColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn)) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(index));
                if (index.column() == kDateColumn) return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
                // A folder has no size of its own, as in Qt's column.
                if (info.isDir()) return QString();
                return QLocale().formattedDataSize(info.size());
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void showColumnsInDefaultLocale(QFileDialog& dialog) {
    dialog.setProxyModel(new DefaultLocaleColumns(&dialog));
    // Qt sizes the columns for its English texts; "Verzeichnis" and "140 Bytes" are cut there.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column : {kSizeColumn, kSizeColumn + 1, kDateColumn})
            view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

}  // namespace platform::gui
