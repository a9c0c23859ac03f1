// The pickers' size and date columns in the program's German default locale.
#include "platform/gui/file_dialog_columns.h"

#include "platform/gui/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// The texts the dialog's detail view shows in the row of `name`, once the folder is read.
QStringList rowTexts(QFileDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return {};
    QStringList texts;
    const bool listed = QTest::qWaitFor(
        [&] {
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() != name) continue;
                texts.clear();
                for (int column = 0; column < 4; ++column) texts << model->index(row, column, root).data().toString();
                return true;
            }
            return false;
        },
        30000);
    return listed ? texts : QStringList();
}

TEST(FileDialogColumns, SizeAndDateFollowTheGermanDefaultLocale) {
    ASSERT_TRUE(platform::gui::loadQtTranslations().ok());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(QDir(folder.path()).filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(140, 'x')), 140);
    file.close();
    // Dated after the write, which would move the date again on close.
    const QDateTime december(QDate(2026, 12, 18), QTime(3, 19));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(december, QFileDevice::FileModificationTime));
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Datei öffnen"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    platform::gui::showColumnsInDefaultLocale(dialog);
    const QStringList texts = rowTexts(dialog, QStringLiteral("plan.txt"));
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.at(1), QStringLiteral("140 Bytes"));
    EXPECT_EQ(texts.at(3), QStringLiteral("18.12.26 03:19"));
}

TEST(FileDialogColumns, TypeSizeAndDateAreNotCut) {
    ASSERT_TRUE(platform::gui::loadQtTranslations().ok());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CAD")));
    QFile file(QDir(folder.path()).filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(140, 'x')), 140);
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Bitte Verzeichnis wählen"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    platform::gui::showColumnsInDefaultLocale(dialog);
    dialog.show();
    const QStringList folderRow = rowTexts(dialog, QStringLiteral("CAD"));
    const QStringList fileRow = rowTexts(dialog, QStringLiteral("plan.txt"));
    ASSERT_EQ(folderRow.size(), 4);
    ASSERT_EQ(fileRow.size(), 4);
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QFontMetrics metrics(view->font());
    // The column holds its widest text whole (the view elides what it cannot hold).
    const auto holds = [&](int column, const QString& text) {
        return view->header()->sectionSize(column) > metrics.horizontalAdvance(text);
    };
    (void)QTest::qWaitFor([&] { return holds(2, folderRow.at(2)) && holds(1, fileRow.at(1)); }, 30000);
    EXPECT_TRUE(holds(1, fileRow.at(1))) << fileRow.at(1).toStdString();
    EXPECT_TRUE(holds(2, folderRow.at(2))) << folderRow.at(2).toStdString();
    EXPECT_TRUE(holds(3, fileRow.at(3))) << fileRow.at(3).toStdString();
}

}  // namespace
