// Two workstations acting on one catalogue at the same moment: each is a process of its own with
// its own registry, and both have looked at the table before either writes (write_barrier.h).
// A designation code they both choose ("Neu...", "Ändern...") and a profile name they both
// give ("Kopieren...", "Einstellungen..") ends up on one row; the other workstation is told.
#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/catalogue_window_commands.h"
#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/catalogue/wdta_objekt_profil.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/xbase/write_barrier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

const char* const kDirVar = "KORVALIN_NAMES_DBK";
const char* const kStepVar = "KORVALIN_NAMES_STEP";        // what the workstation does
const char* const kValueVar = "KORVALIN_NAMES_VALUE";      // the code or name it gives
const char* const kFromVar = "KORVALIN_NAMES_FROM";        // the code or profile it starts on
const char* const kBarrierVar = "KORVALIN_NAMES_BARRIER";  // "<dir>|<own name>"

const QString kColumns = QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE|OBJBEF|BEFEHL|USERMOD");
const QStringList kRows = {
    "01000|Art der baulichen Nutzung|0|||| F",
    "01110|Wohnbauflächen|1|HA_FL|0|| F",
    "01120|gemischte Bauflächen|2|MARKI6|0|| F",
    "05110|Gemeinbedarf|1|FL_FL|0|| F",
};

QString env(const char* name) { return qEnvironmentVariable(name); }

// The boxes a workstation saw, one a line, for its parent.
void tellBoxes(const ModalScript& script) {
    for (const auto& box : script.requests(ModalKind::MessageBox))
        std::printf("BOX %s\n", qPrintable(QString(box.text).replace(u'\n', u' ').replace(u'\r', u' ')));
    std::fflush(stdout);
}

bool armBarrier() {
    const QStringList barrier = env(kBarrierVar).split(u'|');
    return barrier.size() == 2 && write_barrier::arm(barrier[0], barrier[1], 2);
}

int codeStep(const QString& step) {
    MYSHELLWINDOW shell;
    setCatalogueWindowCommands([] {
        return std::make_unique<CatalogueRecordCommands>(
            nullptr, QStringLiteral("KVFSServ.Keiner%1").arg(QCoreApplication::applicationPid()));
    });
    auto window = std::make_unique<wdtaObjVerw>(&shell, QString());
    if (!window->Table().Used()) {
        std::fprintf(stderr, "%s\n", qPrintable(window->Table().ErrorText()));
        return 1;
    }
    if (!window->SELECTOBJECT(env(kFromVar)).ok()) {
        std::fprintf(stderr, "Keine Festsetzung %s\n", qPrintable(env(kFromVar)));
        return 1;
    }
    ModalScript script;
    const QString value = env(kValueVar);
    // The code typed; a repeat question after a refusal is answered No.
    script.pushDialog([value](QDialog* d) {
        static_cast<wdlgEingabe*>(d)->InputField()->setText(value);
        d->findChild<QPushButton*>(QStringLiteral("PBOk"))->click();
    });
    script.pushButton(platform::gui::IDNO);
    if (!armBarrier()) return 1;
    if (step == u"neu")
        window->PBNEU();
    else
        window->PBCHANGECODE();
    write_barrier::disarm();
    tellBoxes(script);
    window.reset();
    setCatalogueWindowCommands({});
    return 0;
}

int profileStep(const QString& step) {
    const QString value = env(kValueVar);
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    if (!w.selectProfile(env(kFromVar))) {
        QStringList shown;
        for (auto* list : w.findChildren<QListWidget*>())
            for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        std::fprintf(stderr, "Kein Profil %s in %s (%s)\n", qPrintable(env(kFromVar)), qPrintable(shown.join(u',')),
                     qPrintable(w.ProfileList().ErrorText()));
        return 1;
    }
    // The name typed into the name dialog; every box after it is answered as it comes.
    script.pushDialog([value](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("SLENAME"));
        if (edit) edit->setText(value);
        d->findChild<QPushButton*>(QStringLiteral("PBOK"))->click();
    });
    if (!armBarrier()) return 1;
    if (step == u"kopieren")
        w.PBNEU();
    else
        w.PBEINSTELL();
    write_barrier::disarm();
    tellBoxes(script);
    return 0;
}

std::unique_ptr<QProcess> startChild(const std::map<const char*, QString>& vars) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : vars) e.insert(QString::fromLatin1(k), v);
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("CatalogueNameChild"));
    return p;
}

class CatalogueNames : public ::testing::Test {
protected:
    void SetUp() override { platform::xbase::Table::setHideDeleted(true); }
    void TearDown() override { platform::xbase::Table::setHideDeleted(false); }

    void makeData(const QStringList& shipped) {
        ASSERT_TRUE(data_.create(QStringLiteral("Planung%1").arg(++round_)).ok());
        ASSERT_TRUE(
            data_
                .buildTables({catalogue_testing::catalogueSource(QStringLiteral("KVNT0000"), kColumns, kRows)}, shipped)
                .ok());
    }
    // Two workstations doing `step`, each from its own `from`, both giving `value`; the output of each.
    std::vector<QString> runBoth(const QString& step, const QString& value, const QStringList& from) {
        const QString barrier = testing_env::freshDir(QStringLiteral("schranke%1").arg(round_));
        std::vector<std::unique_ptr<QProcess>> children;
        const char* names[] = {"A", "B"};
        for (int i = 0; i < 2; ++i)
            children.push_back(startChild({{kDirVar, data_.dataDir()},
                                           {kStepVar, step},
                                           {kValueVar, value},
                                           {kFromVar, from[i]},
                                           {kBarrierVar, barrier + u'|' + QString::fromLatin1(names[i])}}));
        std::vector<QString> outputs;
        for (auto& p : children) {
            EXPECT_TRUE(p->waitForFinished(240000));
            const QString out = QString::fromUtf8(p->readAll());
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << out.toStdString();
            EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("write_barrier:"))) << out.toStdString();
            outputs.push_back(out);
        }
        return outputs;
    }
    int codesOnDisk(const QString& code) const {
        MyServer t(data_.windowsDataDir() + QStringLiteral("KVNT0000.DBF"), true, true);
        int n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip())
            if (!t.Deleted() && t.FieldGetTrim("CODE_NR").trimmed().toUpper() == code) ++n;
        return n;
    }
    QStringList profileNames() const {
        dbObjProf list;
        QStringList names;
        for (list.GoTop(); !list.EoF(); list.Skip())
            if (!list.Deleted()) names << list.FieldGetTrim("PNAME").trimmed();
        return names;
    }

    marovelion::testing::DataDirFixture data_;
    int round_ = 0;
};

}  // namespace

// One workstation: the catalogue window or the profile manager on the data directory its parent
// made, one command, its boxes told on the standard output.
KV_TEST_CHILD_ENTRY(CatalogueNameChild) {
    const QString dir = env(kDirVar);
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(dir));
    if (!platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok()) return 1;
    platform::xbase::Table::setHideDeleted(true);
    const QString step = env(kStepVar);
    if (step == u"neu" || step == u"aendern") return codeStep(step);
    if (step == u"kopieren" || step == u"umbenennen") return profileStep(step);
    return 2;
}

// "Neu..." with one code on two workstations at once, and "Ändern..." of two designations to one
// code: one designation holds the code, the other workstation is told it is taken.
TEST_F(CatalogueNames, TwoWorkstationsGivingOneCodeMakeOneDesignationOfIt) {
    struct Case {
        const char* step;
        const char* code;
        QStringList from;
        int rowsAfter;  // of the table, every workstation's work done
    } cases[] = {
        {"neu", "77772", {"01110", "01120"}, 5},
        {"aendern", "77773", {"01110", "01120"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        makeData({QStringLiteral("OBJPROF")});
        const std::vector<QString> outputs = runBoth(QString::fromLatin1(c.step), QString::fromLatin1(c.code), c.from);
        EXPECT_EQ(codesOnDisk(QString::fromLatin1(c.code)), 1);
        int told = 0;
        for (const QString& out : outputs)
            if (out.contains(QStringLiteral("BOX Ein Objekt mit"))) ++told;
        EXPECT_EQ(told, 1) << outputs[0].toStdString() << outputs[1].toStdString();
        MyServer t(data_.windowsDataDir() + QStringLiteral("KVNT0000.DBF"), true, true);
        int rows = 0;
        for (t.GoTop(); !t.EoF(); t.Skip()) rows += t.Deleted() ? 0 : 1;
        EXPECT_EQ(rows, c.rowsAfter);
    }
}

// "Kopieren..." under one name on two workstations at once, and two profiles renamed to one
// name: one row holds the name; the copy of the other workstation gets digits and says so,
// its rename is refused with a box.
TEST_F(CatalogueNames, TwoWorkstationsGivingOneProfileNameMakeOneRowOfIt) {
    struct Case {
        const char* step;
        const char* name;
        int rowsAfter;
        const char* told;
    } cases[] = {
        {"kopieren", "Gleich1", 5, "BOX Der von Ihnen eingegebene Name ist bereits vorhanden!"},
        {"umbenennen", "Gleich2", 3, "BOX Der Name 'Gleich2' ist bereits vergeben!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        makeData({QStringLiteral("KVNT"), QStringLiteral("OBJPROF")});
        for (const char* base : {"KVNT0101", "KVNT0102"})
            for (const QString& file : QDir(data_.dataDir()).entryList({QStringLiteral("KVNT0000.*")}, QDir::Files))
                ASSERT_TRUE(QFile::copy(data_.dataDir() + u'/' + file,
                                        data_.dataDir() + u'/' + QString::fromLatin1(base) + file.mid(8)));
        {
            dbObjProf list;
            int nr = 101;
            for (const char* name : {"Erstes", "Zweites"}) {
                ASSERT_TRUE(list.Append() && list.FieldPut("NR", platform::xbase::Value(double(nr))) &&
                            list.FieldPut("PNAME", QString::fromLatin1(name)) &&
                            list.FieldPut("DATEI", QStringLiteral("KVNT%1").arg(nr, 4, 10, QLatin1Char('0'))) &&
                            list.SaveRecord() && list.Commit());
                ++nr;
            }
        }
        const std::vector<QString> outputs =
            runBoth(QString::fromLatin1(c.step), QString::fromLatin1(c.name), {"Erstes", "Zweites"});
        const QStringList names = profileNames();
        EXPECT_EQ(names.count(QString::fromLatin1(c.name)), 1) << names.join(u',').toStdString();
        QStringList keys;
        for (const QString& n : names) keys << n.toUpper();
        keys.removeDuplicates();
        EXPECT_EQ(keys.size(), names.size()) << names.join(u',').toStdString();
        EXPECT_EQ(names.size(), c.rowsAfter) << names.join(u',').toStdString();
        int told = 0;
        for (const QString& out : outputs)
            if (out.contains(QString::fromUtf8(c.told))) ++told;
        EXPECT_EQ(told, 1) << outputs[0].toStdString() << outputs[1].toStdString();
        // Every row names a table of its own.
        dbObjProf list;
        QStringList tables;
        for (list.GoTop(); !list.EoF(); list.Skip()) {
            const QString base = list.FieldGetTrim("DATEI");
            EXPECT_FALSE(tables.contains(base)) << base.toStdString();
            tables << base;
            EXPECT_TRUE(QFile::exists(data_.dataDir() + u'/' + base + QStringLiteral(".DBF"))) << base.toStdString();
        }
    }
}
