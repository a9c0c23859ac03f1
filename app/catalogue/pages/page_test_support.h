// The fixture of the page tests: a catalogue window on a scratch catalogue of given rows, the
// CAD program out of reach (no support path, measurement as the test says), opened on the
// page's tab, and helpers to move to a designation and run the window's poll.
#pragma once

#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/pages/line_types.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/layout_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace marovelion::page_testing {

class PageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        wdtaObjVerw::setSupportPathReader({});
        setMeasurementReader({});
    }

    // Opens the window on `tab` over a catalogue of `rows` (cells for `columns`).
    void open(const QString& tab, const QString& columns, const QStringList& rows) {
        ASSERT_TRUE(data.create().ok());
        const platform::Status built =
            data.buildTables({catalogue_testing::catalogueSource(QStringLiteral("KVNT0000"), columns, rows)},
                             {QStringLiteral("OBJPROF")});
        ASSERT_TRUE(built.ok()) << built.message().toStdString();
        wdtaObjVerw::setSupportPathReader([this]() -> std::optional<QString> { return supportPath; });
        setMeasurementReader([this]() -> std::optional<int> { return measurement; });
        window = std::make_unique<wdtaObjVerw>(&shell, QString(), tab);
        position = catalogueTabPosition(tab);
        window->resize(1000, 640);
    }

    // Moves to a designation (3 to the window and its current page), then runs the poll (9999).
    void select(const QString& code) {
        window->SELECTOBJECT(code);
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
    std::optional<int> measurement = 1;
};

}  // namespace marovelion::page_testing
