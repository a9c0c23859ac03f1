// Qt's own dialogs speak German once the translation is loaded.
#include "platform/gui/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

namespace {

TEST(QtTranslations, QtsOwnTextsAreGermanAfterLoading) {
    // The standard buttons every Qt dialog carries, and a text of the file picker.
    const auto cancelText = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text().remove(u'&');
    };
    ASSERT_EQ(cancelText(), QStringLiteral("Cancel"));  // English until loaded
    const platform::Status loaded = platform::gui::loadQtTranslations();
    ASSERT_TRUE(loaded.ok()) << loaded.message().toStdString();
    EXPECT_EQ(cancelText(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
    EXPECT_TRUE(platform::gui::loadQtTranslations().ok());  // once per process
    // The file dialog's dates and sizes: German whatever the machine's locale.
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("Dez."));
    EXPECT_EQ(QLocale().formattedDataSize(140), QStringLiteral("140 Bytes"));
}

}  // namespace
