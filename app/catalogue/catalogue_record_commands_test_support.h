// Helpers of the tests of the catalogue window's record commands, its designation archives and
// its messages to the designation server: a catalogue window over a data directory of the case's
// own with the commands as the program runs them, and the input dialog answered.
#pragma once

#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/catalogue_window_commands.h"
#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/core/shell/shell_window.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace marovelion::catalogue_testing {

inline const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|OBJBEF|BEFEHL|USERMOD");
inline const QStringList kRows = {
    "01000|Art der baulichen Nutzung|0|||| F",   "01110|Wohnbauflächen|1|HA_FL|0|| F",
    "01120|gemischte Bauflächen|2|MARKI6|0|| F", "02010|Geschossflächenzahl|3|PUNKT|0|| F",
    "05110|Gemeinbedarf|1|FL_FL|0|| F",
};

// Types `text` into the input dialog and presses "&Ok"; an empty text presses "&Abbrechen".
inline platform::gui::ModalAnswer typed(const QString& text) {
    return platform::gui::ModalAnswer::dialog([text](QDialog* d) {
        auto* dialog = static_cast<wdlgEingabe*>(d);
        if (text.isEmpty()) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBAbbruch")), Qt::LeftButton);
            return;
        }
        QTest::keyClicks(dialog->InputField(), text);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBOk")), Qt::LeftButton);
    });
}

// A catalogue window over its own data directory with the commands under test.
struct CatalogueHarness {
    // The program runs with SET DELETED ON (its start-up sets it).
    CatalogueHarness() { platform::xbase::Table::setHideDeleted(true); }
    ~CatalogueHarness() { platform::xbase::Table::setHideDeleted(false); }
    void make(const QStringList& rows) {
        ASSERT_TRUE(data.create().ok());
        ASSERT_TRUE(
            data.buildTables({catalogueSource(QStringLiteral("KVNT0000"), kColumns, rows)}, {QStringLiteral("OBJPROF")})
                .ok());
    }
    void open(AcadLink* link = nullptr) {
        const QString progId = serverProgId;
        setCatalogueWindowCommands([link, progId] { return std::make_unique<CatalogueRecordCommands>(link, progId); });
        window = std::make_unique<wdtaObjVerw>(&shell, QString());
    }
    void close() {
        window.reset();
        setCatalogueWindowCommands({});
    }
    CatalogueRecordCommands& commands() const {
        // The window made its commands from the factory above.
        return *made;
    }
    QString tablePath() const { return data.dataDir() + QStringLiteral("/KVNT0000.DBF"); }
    // The rows of the table on disk: code -> field text.
    QString onDisk(const QString& code, const char* field) const {
        MyServer t(platform::fs::windowsPath(tablePath()), true, true);
        if (!t.Locate([&code](MyServer& s) { return !s.Deleted() && s.FieldGetTrim("CODE_NR").trimmed() == code; }))
            return QStringLiteral("<none>");
        return t.FieldGetTrim(field);
    }
    int countOnDisk(const QString& code) const {
        MyServer t(platform::fs::windowsPath(tablePath()), true, true);
        int n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip())
            if (!t.Deleted() && t.FieldGetTrim("CODE_NR").trimmed() == code) ++n;
        return n;
    }
    std::uint32_t recordsOnDisk() const {
        MyServer t(platform::fs::windowsPath(tablePath()), true, true);
        std::uint32_t n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip())
            if (!t.Deleted()) ++n;
        return n;
    }
    void go(const QString& code) { EXPECT_TRUE(window->SELECTOBJECT(code).ok()); }

    marovelion::testing::DataDirFixture data;
    MYSHELLWINDOW shell;
    std::unique_ptr<wdtaObjVerw> window;
    CatalogueRecordCommands* made = nullptr;
    // A ProgID of the case alone: no server is registered or running under it unless the case
    // starts one.
    QString serverProgId = QStringLiteral("KVFSServ.Test%1x%2")
                               .arg(QString::number(QCoreApplication::applicationPid()), QString::number(std::rand()));
};

// The catalogue window over kRows, with a folder "out" of the case's own for the archives a case
// writes or reads.
class RecordCommands : public ::testing::Test {
protected:
    void SetUp() override {
        h.make(kRows);
        QDir().mkpath(testing_env::scratchDir() + QStringLiteral("/out"));
    }
    void TearDown() override { h.close(); }
    // Edits the name of the current record in the window's buffer, as the name edit does.
    void editName(const QString& name) {
        h.window->Table().FieldPut("TYPUS", name);
        h.window->setModified(true);
    }
    // `name` in the folder "out", as the file dialogs give it.
    QString target(const QString& name) const {
        return platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\out\\") + name;
    }
    CatalogueHarness h;
};

}  // namespace marovelion::catalogue_testing
