// The fixture of the hatch, symbol and legend page tests: a catalogue window on a scratch
// catalogue of given rows, the support path a list of scratch directories, opened on the
// page's tab; helpers to move to a designation, run the poll and reach controls and fields.
#pragma once

#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "platform/fs/path_map.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

namespace marovelion::page_testing {

class RepresentationPageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        wdtaObjVerw::setSupportPathReader({});
    }

    // A scratch directory holding these files; its Windows path.
    static QString directory(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files) {
        const QString native = testing_env::freshDir(name);
        for (const auto& [file, bytes] : files)
            EXPECT_TRUE(testing_env::writeFile(native + "/" + file, bytes));
        return platform::fs::windowsPath(native);
    }

    void open(const QString& tab, const QString& columns, const QStringList& rows) {
        ASSERT_TRUE(data.create().ok());
        ASSERT_TRUE(data.buildTables({catalogue_testing::catalogueSource(QStringLiteral("KVNT0000"), columns, rows)},
                                     {QStringLiteral("OBJPROF")})
                        .ok());
        wdtaObjVerw::setSupportPathReader([this]() -> std::optional<QString> {
            ++supportPathReads;
            return supportPath;
        });
        window = std::make_unique<wdtaObjVerw>(&shell, QString(), tab);
        window->resize(1100, 680);
    }

    void select(const QString& code) {
        window->SELECTOBJECT(code);
        window->CHKIMAGES();
    }

    // Controls are looked for on the page under test (pages share some names), else anywhere
    // in the window.
    template <class W>
    W* control(const QString& name) const {
        W* w = scope ? scope->findChild<W*>(name) : nullptr;
        if (!w) w = window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    bool enabled(const QString& name) const {
        QWidget* w = control<QWidget>(name);
        return w && w->isEnabled();
    }
    QString field(const char* name) const { return window->Table().FieldGet(name).textValue(); }
    void click(const QString& name) {
        if (auto* b = control<QAbstractButton>(name)) b->click();
    }
    // Gives an edit the keyboard focus as the user's click would (the window shows a field's
    // beginning only in edits without the focus), so that typed keys land where typed.
    void focus(QWidget* w) {
        window->show();
        QApplication::setActiveWindow(window.get());
        w->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(w->hasFocus()) << w->objectName().toStdString();
    }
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
    std::optional<QString> supportPath;
    int supportPathReads = 0;
    QWidget* scope = nullptr;
};

}  // namespace marovelion::page_testing
