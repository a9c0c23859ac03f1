// The fixture of the page tests: a catalogue window on a scratch catalogue of given rows, the
// CAD program out of reach (the support path and the measurement as the test says, the reads of
// the support path counted), opened on the page's tab; helpers to make support directories, move
// to a designation, run the window's poll, reach the controls of the page under test and act on
// them as the user does.
#pragma once

#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/pages/line_types.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "platform/fs/path_map.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace marovelion::page_testing {

class PageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        wdtaObjVerw::setSupportPathReader({});
        setMeasurementReader({});
    }

    // A scratch directory holding these files; its Windows path.
    static QString directory(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files) {
        const QString native = testing_env::freshDir(name);
        for (const auto& [file, bytes] : files) EXPECT_TRUE(testing_env::writeFile(native + "/" + file, bytes));
        return platform::fs::windowsPath(native);
    }

    // Opens the window on `tab` over a catalogue of `rows` (cells for `columns`; a row with fewer
    // cells gets empty ones at its end).
    void open(const QString& tab, const QString& columns, const QStringList& rows) {
        ASSERT_TRUE(data.create().ok());
        QStringList padded;
        for (QString r : rows) {
            while (r.count(u'|') < columns.count(u'|')) r += u'|';
            padded << r;
        }
        const platform::Status built =
            data.buildTables({catalogue_testing::catalogueSource(QStringLiteral("KVNT0000"), columns, padded)},
                             {QStringLiteral("OBJPROF")});
        ASSERT_TRUE(built.ok()) << built.message().toStdString();
        wdtaObjVerw::setSupportPathReader([this]() -> std::optional<QString> {
            ++supportPathReads;
            return supportPath;
        });
        setMeasurementReader([this]() -> std::optional<int> { return measurement; });
        window = std::make_unique<wdtaObjVerw>(&shell, QString(), tab);
        position = catalogueTabPosition(tab);
        window->resize(1100, 680);
    }

    // Moves to a designation (3 to the window and its current page), then runs the poll (9999).
    void select(const QString& code) {
        EXPECT_TRUE(window->SELECTOBJECT(code).ok());
        window->CHKIMAGES();
    }

    // A control of the page under test (pages share control names); switchTo() changes it.
    template <class W>
    W* control(const QString& name) const {
        W* w = window->Page(position)->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    bool enabled(const QString& name) const {
        QWidget* w = control<QWidget>(name);
        return w && w->isEnabled();
    }
    QString field(const char* name) const { return window->Table().FieldGet(name).textValue(); }
    double number(const char* name) const { return window->Table().FieldGet(name).numberValue(); }
    QString fieldTrim(const char* name) const { return window->Table().FieldGetTrim(name); }
    void click(const QString& name) {
        if (auto* b = control<QAbstractButton>(name)) b->click();
    }
    // Types a text into an edit as the user does (the edit's own change notice).
    void type(const QString& name, const QString& text) {
        if (auto* e = control<QLineEdit>(name)) {
            e->setText(text);
            emit e->textEdited(text);
        }
    }
    // Gives an edit the keyboard focus as the user's click would (the window shows a field's
    // beginning only in edits without the focus), so that typed keys land where typed.
    void focus(QWidget* w) {
        window->show();
        QApplication::setActiveWindow(window.get());
        w->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(w->hasFocus()) << w->objectName().toStdString();
    }
    // Selects another tab and makes its page the one under test.
    void switchTo(const QString& tab) {
        position = catalogueTabPosition(tab);
        window->TABCONTROL()->setCurrentIndex(position - 1);
    }
    // The tab image of a page after the poll: 1 red, 2 green.
    int tabImage(const QString& symbol) const { return window->TABCONTROL()->TabImage(symbol); }

    // What the user sees of the page under test: every control inside the page, its text
    // fitting it; then, when a screenshot folder is set, a picture of the window.
    void screenshot(const QString& name) {
        shell.show();  // the window lies in the shell: shown, it is laid out as a user sees it
        window->show();
        QApplication::processEvents();
        EXPECT_LAYOUT_FITS(window->TABCONTROL()->currentWidget());
        if (!platform::gui::screenshotDir().isEmpty())
            EXPECT_FALSE(platform::gui::saveScreenshot(window.get(), name).isEmpty());
    }

    marovelion::testing::DataDirFixture data;
    MYSHELLWINDOW shell;
    std::unique_ptr<wdtaObjVerw> window;
    int position = 0;
    std::optional<QString> supportPath;
    int supportPathReads = 0;
    std::optional<int> measurement = 1;
};

}  // namespace marovelion::page_testing
