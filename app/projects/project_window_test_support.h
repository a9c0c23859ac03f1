// The fixture of the project window's tests: a data directory of its own with a project table
// of two projects whose six directories are set, and a shell that opens projects through the
// project window.
#pragma once

#include "app/projects/project_table.h"
#include "app/projects/project_window.h"
#include "app/projects/projects.h"

#include "app/core/shell/shell_window.h"
#include "platform/com/automation_object.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>

#include <memory>

namespace marovelion::testing {

// A project of the register in the current data directory, its six directories below `base`.
inline void addProject(int number, const QString& name, const QString& base) {
    PM_DB table;
    ASSERT_TRUE(table.Append());
    table.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(number));
    table.FieldPut(QStringLiteral("P_NAME"), name);
    table.FieldPut(QStringLiteral("INFO"), QStringLiteral("Beschreibung von ") + name);
    const char* fields[] = {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"};
    const char* subs[] = {"CAD", "RASTER", "SACHDAT", "TEXTE", "TABELLEN", "MEDIEN"};
    for (int i = 0; i < 6; ++i)
        table.FieldPut(QString::fromLatin1(fields[i]), base + QString::fromLatin1(subs[i]) + QLatin1Char('\\'));
    table.FieldPut(QStringLiteral("FIRSTWRITE"), platform::xbase::Value::date(QDate(2026, 3, 4)));
    table.FieldPut(QStringLiteral("FIRSTTIME"), QStringLiteral("10:15:00"));
    ASSERT_TRUE(table.SaveRecord());
}

// A data directory with a project table of two projects whose six directories are set, and a
// shell that opens projects through the project window.
class ProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
        QDir().mkpath(dir);
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        addProject(1, QStringLiteral("Plan Nord"), QStringLiteral("Z:\\P\\NORD\\"));
        addProject(2, QStringLiteral("Müller Weg"), QStringLiteral("Z:\\P\\MUELLER\\"));
        shell = std::make_unique<MYSHELLWINDOW>();
    }
    void TearDown() override {
        shell.reset();
        QApplication::processEvents();
    }

    static void addProject(int number, const QString& name, const QString& base) {
        marovelion::testing::addProject(number, name, base);
    }

    WDTAPM* open(const QString& name, const QString& page = QStringLiteral("TAB_INFO"), const QString& file = {}) {
        shell->DATEIPROJEKTBEARBEITEN(name, page, file);
        return qobject_cast<WDTAPM*>(shell->OpenProjectNamed(name));
    }

    platform::com::Variant get(platform::com::AutomationObject* o, const QString& member) {
        platform::Result<platform::com::Variant> r = o->dispatch(member, platform::com::CallKind::Get, {});
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : platform::com::Variant();
    }

    platform::gui::ModalScript script;
    std::unique_ptr<MYSHELLWINDOW> shell;
};

}  // namespace marovelion::testing
