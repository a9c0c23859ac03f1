// The balances across processes: the result tables made here by CREATEOBJEKTDB and FLSERVER,
// their rows written by a python3-dbus client through the automation table object of a
// running Marovelion (as the CAD side writes its results), then the balance window over them
// shows the sums, exports its workbook (read back with openpyxl) and prints (read back with
// pdftotext); the object list window lists the objects. Everything on the demo installation
// (scripts/demo_install.sh) with its report layouts in DBK. And the whole road through the
// project window's requests, python3-dbus to SHOWFLBIL and the window's export.
#include "app/balances/balance_export.h"
#include "app/balances/balance_print.h"
#include "app/balances/balance_test_support.h"
#include "app/balances/balances.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/wdta_fl_bil_table.h"
#include "app/balances/wexplobjtop.h"

#include "app/core/application/server_registration.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/my_list_view.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/tab_control.h"
#include "platform/gui/tree_view.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "platform/testing/process_harness.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace platform::com;

namespace {

using ObjectList = class marovelion::WEXPLOBJTOP;

class BalancesProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        busName_ = busNameForProgId(QLatin1String(kMrvProgId)).value();
        // The program an earlier case of this test program started for automation ends on its
        // own once that case let go of it.
        ASSERT_TRUE(testing_env::busNameFreed(busName_)) << "another Marovelion is on the bus";
        // The demo installation, with the test variant of the program in its DBK.
        const QString demo = testing_env::scratchDir() + QStringLiteral("/demo");
        QProcess layout;
        layout.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVALIN_INSTALL_TEST_VARIANT"), QStringLiteral("1"));
        layout.setProcessEnvironment(environment);
        layout.start(
            QStringLiteral("/bin/bash"),
            {testing_env::sourceDir() + QStringLiteral("/scripts/demo_install.sh"), testing_env::binaryDir(), demo});
        ASSERT_TRUE(layout.waitForFinished(240000));
        ASSERT_EQ(layout.exitCode(), 0) << layout.readAll().constData();
        dbk_ = demo + QStringLiteral("/DBK");
        program_ = dbk_ + QStringLiteral("/Marovelion");
        qunsetenv("LD_LIBRARY_PATH");  // the installed program finds its libraries beside itself
        // The installed layouts are the ones the prints read.
        for (const char* layout : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"})
            ASSERT_TRUE(QFile::exists(dbk_ + QLatin1Char('/') + QString::fromLatin1(layout))) << layout;
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dbk_)).ok());
        SetWorkDir(platform::fs::windowsPath(dbk_) + QLatin1Char('\\'));
        setDesktopOpenerForTest([](const QString&) {});
        QProcess reg;
        reg.setWorkingDirectory(dbk_);
        reg.start(program_, {QStringLiteral("/REGSERVER")});
        ASSERT_TRUE(reg.waitForFinished(60000));
        platform::Result<AutomationClient> app = createInstance(QLatin1String(kMrvProgId));
        ASSERT_TRUE(app.ok()) << app.message().toStdString();
        app_ = app.value();
        harness_.adopt(testing_env::busNameOwnerPid(busName_));
    }
    void TearDown() override {
        setDesktopOpenerForTest({});
        app_.release();
    }

    // Rows through the client: OPENDB on the table, then per row APPEND, the fields, COMMIT.
    QStringList writeRows(const QString& table, const QStringList& rows) {
        QStringList lines{QStringLiteral("/ OPENDB 0 s:") + QString(table).replace(u' ', QStringLiteral("\\s"))};
        for (const QString& row : rows) {
            lines << QStringLiteral("$1 APPEND 0");
            for (const QString& field : row.split(u';')) lines << QStringLiteral("$1 FIELDPUT 0 ") + field;
            lines << QStringLiteral("$1 COMMIT 0");
        }
        lines << QStringLiteral("$1 CLOSE 0");
        return testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"), {busName_},
                                      lines);
    }

    marovelion::testing::DataDirFixture data_;
    QString busName_, dbk_, program_;
    AutomationClient app_;
    testing_env::ProcessHarness harness_;
};

TEST_F(BalancesProcess, RowsWrittenThroughAutomationShowTheirSumsExportAndPrint) {
    const QString dir = marovelion::testing::makeAttributeDirectory(QStringLiteral("demo/Projekte/Nord/Sach"));
    for (const char* type : {"FL", "LI", "ME"}) {
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan 7"), QStringLiteral("1"), QString::fromLatin1(type), dir))
            << type;
        ASSERT_TRUE(FLSERVER(dir + QString::fromLatin1(type) + QStringLiteral("_Plan 7")));
    }
    const QStringList areas = writeRows(dir + QStringLiteral("FL_Plan 7.DBF"),
                                        {"s:CODE_NR s:02000;s:BEZEICHN s:Grün;s:FLAECHE i:250;s:OBJ_ID s:G1",
                                         "s:CODE_NR s:01000;s:BEZEICHN s:Wohnen;s:FLAECHE i:1500;s:OBJ_ID s:2F4A",
                                         "s:CODE_NR s:01000;s:BEZEICHN s:Wohnen;s:FLAECHE i:500;s:OBJ_ID s:W2"});
    EXPECT_FALSE(areas.join(u'\n').contains(QStringLiteral("error:"))) << areas.join(u'\n').toStdString();
    writeRows(dir + QStringLiteral("LI_Plan 7.DBF"),
              {"s:CODE_NR s:05000;s:BEZEICHN s:Hecke;s:FLAECHE i:2500;s:OBJ_ID s:L1"});
    writeRows(dir + QStringLiteral("ME_Plan 7.DBF"),
              {"s:CODE_NR s:07000;s:BEZEICHN s:Baum;s:FLAECHE i:3;s:OBJ_ID s:M1",
               "s:CODE_NR s:07000;s:BEZEICHN s:Baum;s:FLAECHE i:4;s:OBJ_ID s:M2"});

    QWidget* shown = WDTAFLBIL(nullptr, dir + QStringLiteral("FL_Plan 7.DBF"), true);
    ASSERT_TRUE(shown);
    auto* w = static_cast<wdtaFlBil*>(shown);
    ASSERT_EQ(w->Pages().size(), 3u);
    // The rows in code order, each found by its code in the order the writer's tags keep.
    EXPECT_EQ(w->Pages()[0]->LVBILANZ()->Item(0)->text(4), QStringLiteral("2F4A"));
    EXPECT_EQ(w->Pages()[0]->LVBILANZ()->Item(2)->text(0), QStringLiteral("02000"));
    w->Pages()[0]->PBKOPIEREN(false);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("01000\tWohnen\t2000.0\t0.20\r\n02000\tGrün\t250.0\t0.03\r\n")))
        << copied.toStdString();
    w->Pages()[1]->PBKOPIEREN(false);
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("05000\tHecke\t2500.0\t2.50\r\n")));
    w->Pages()[2]->PBKOPIEREN(false);
    EXPECT_TRUE(
        QApplication::clipboard()->text().contains(QStringLiteral("07000\tBaum\t4.0\t0\t0\t0\t0\t\t0.00\t\r\n")));

    // The workbook, read back with openpyxl.
    {
        platform::gui::ModalScript script;
        script.push(platform::gui::ModalAnswer::file(dir + QStringLiteral("Bilanz Plan 7.xlsx")));
        w->PBEXCEL();
    }
    ASSERT_EQ(w->LastExport(), dir + QStringLiteral("Bilanz Plan 7.xlsx"));
    const QStringList cells =
        testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/balances/xlsx_cells.py"),
                               {platform::fs::nativePath(w->LastExport()).value()});
    const QString all = cells.join(u'\n');
    for (const char* c :
         {"cell\tFlächenbilanz\t16\t3\tn\t2000.0\t0.0", "cell\tFlächenbilanz\t17\t4\tn\t0.025\tGeneral",
          "cell\tFlächenbilanz\t7\t5\ts\t2F4A      \tGeneral", "cell\tLängenbilanz\t14\t4\tn\t2.5\tGeneral",
          "cell\tMengenbilanz\t15\t3\tn\t7.0\t0.0", "sheet\tMengenbilanz\t1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(c))) << c << "\n" << all.toStdString();

    // The print of the area page, read back with pdftotext.
    auto made = BalancePrint::forTablePage(w, *w->Server(), BalanceKind::Areas);
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    std::unique_ptr<BalancePrint> print = std::move(made).value();
    ASSERT_TRUE(print->IsValid()) << print->Report()->Loaded().message().toStdString();
    const QString pdf = testing_env::scratchDir() + QStringLiteral("/Flächenbilanz.pdf");
    ASSERT_TRUE(print->PrintToPdf(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* t :
         {"Flächenbilanz", "2F4A", "1500.0", "Kumulierter Nachweis der Flächen", "2000.0", "0.20", "250.0"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.toStdString();
    delete w;

    ObjectList list(nullptr, dir, QStringLiteral("Plan 7"));
    EXPECT_TRUE(list.Tree()->GetItem(QStringLiteral("010002F4A")));
    EXPECT_EQ(list.Tree()->GetItem(QStringLiteral("010002F4A"))->text(0), QStringLiteral("01000 Wohnen (1500.0m²)"));
    EXPECT_EQ(list.Tree()->GetItem(QStringLiteral("PUNKTE"))->childCount(), 2);
}

}  // namespace

namespace {

// The whole road on the demo installation: the program started as a user starts it, a project
// made with the wizard, python3-dbus writing area and length results through the project
// window's requests as the CAD side does, SHOWFLBIL showing the balance window, and its export
// (the save dialog answered by the modal script) read back with openpyxl for the sums.
class BalancesThroughTheProjectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        busName_ = busNameForProgId(QLatin1String(kMrvProgId)).value();
        // The program an earlier case of this test program started for automation ends on its
        // own once that case let go of it.
        ASSERT_TRUE(testing_env::busNameFreed(busName_)) << "another Marovelion is on the bus";
        scope_ = QStringLiteral("B%1").arg(QCoreApplication::applicationPid());
        qputenv("KORVALIN_DDE_SCOPE", scope_.toLower().toLatin1());
        demo_ = testing_env::scratchDir() + QStringLiteral("/demo");
        QProcess layout;
        layout.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVALIN_INSTALL_TEST_VARIANT"), QStringLiteral("1"));
        layout.setProcessEnvironment(environment);
        layout.start(QStringLiteral("/bin/bash"),
                     {testing_env::sourceDir() + QStringLiteral("/scripts/demo_install.sh"), testing_env::binaryDir(),
                      demo_, QStringLiteral("--progid"), QStringLiteral("AutoCAD.Application.") + scope_,
                      QStringLiteral("--answer-log"), testing_env::scratchDir() + QStringLiteral("/acad-answers.log")});
        ASSERT_TRUE(layout.waitForFinished(240000));
        ASSERT_EQ(layout.exitCode(), 0) << layout.readAll().constData();
        dbk_ = demo_ + QStringLiteral("/DBK");
        qunsetenv("LD_LIBRARY_PATH");
        const QString ini = platform::fs::windowsPath(dbk_ + QStringLiteral("/Korvalin.INI"));
        ASSERT_TRUE(platform::ini::writeString(ini, "System", "ACADVERSION", scope_).ok());
        ASSERT_EQ(
            platform::registry::setString(platform::registry::Root::CurrentUser, marovelion::kExtrasKey, "PROJEKT_PFAD",
                                          platform::fs::windowsPath(demo_) + QStringLiteral("\\Projekte\\")),
            platform::registry::kSuccess);
        workbook_ = platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\Bilanz Nord.xlsx");
        const QString script = testing_env::scratchDir() + QStringLiteral("/answers.txt");
        QFile answers(script);
        ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
        answers.write(("button 1\nfile " + workbook_ + "|Excel-Arbeitsmappe (*.xlsx)\n").toUtf8());
        answers.close();
        qputenv("KORVALIN_MODAL_SCRIPT", script.toLocal8Bit());
        qputenv("KORVALIN_MODAL_RECORD", (testing_env::scratchDir() + QStringLiteral("/boxes.txt")).toLocal8Bit());
    }
    void TearDown() override {
        app_.release();
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        for (const QString& line :
             testing_env::readTextFile(testing_env::scratchDir() + QStringLiteral("/acad-answers.log")).split(u'\n'))
            if (line.startsWith(QLatin1String("START\t"))) harness_.adopt(line.section(u'\t', 3, 3).toLongLong());
        qunsetenv("KORVALIN_MODAL_SCRIPT");
        qunsetenv("KORVALIN_MODAL_RECORD");
        qunsetenv("KORVALIN_DDE_SCOPE");
    }
    QStringList state() { return app_.get("KVTESTSHELLSTATE").value().text().split(u'\n'); }
    bool drive(const QString& windowClass, const QStringList& actions) {
        const platform::Result<Variant> r = app_.call("KVTESTDRIVE", windowClass, actions.join(u'\n'));
        return r.ok() && r.value().logical();
    }

    QString busName_, scope_, demo_, dbk_, workbook_;
    std::unique_ptr<QProcess> program_;
    AutomationClient app_;
    testing_env::ProcessHarness harness_;
};

TEST_F(BalancesThroughTheProjectWindow, RowsWrittenThroughTheRequestsShowTheirSums) {
    program_ = std::make_unique<QProcess>();
    program_->setWorkingDirectory(dbk_);
    program_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_->start(dbk_ + QStringLiteral("/Marovelion"), QStringList{});
    ASSERT_TRUE(program_->waitForStarted());
    harness_.adopt(program_->processId());
    ASSERT_TRUE(testing_env::waitFor(
        [&] { return testing_env::busNameOwned(busName_) || program_->state() == QProcess::NotRunning; }, 60000));
    platform::Result<AutomationClient> bound = bindRunning(QLatin1String(kMrvProgId));
    ASSERT_TRUE(bound.ok()) << bound.message().toStdString();
    app_ = bound.value();
    ASSERT_TRUE(testing_env::waitFor(
        [&] {
            return state().contains(QStringLiteral("visible\t1")) && app_.get("APPLICATIONWINDOW").value().isObject();
        },
        120000))
        << "the shell did not come up";

    ASSERT_TRUE(drive(QString(), {QStringLiteral("menu 7717")}));
    QStringList wizard{QStringLiteral("set SLE_NEU Nord")};
    for (int page = 1; page <= 7; ++page) wizard << QStringLiteral("click PB_WEITER");
    wizard << QStringLiteral("click PB_FERTIG");
    ASSERT_TRUE(drive(QStringLiteral("WDTAPROJEKTNEU"), wizard));

    const QStringList answers = testing_env::runPython(
        testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"), {busName_},
        {"/ APPLICATIONWINDOW 1", "$1 ACTIVEDOCUMENT 1", "$2 TestString 1", "$2 CreateDB 0 s:Plan1 s:1 s:FL",
         "$2 WriteDB 0 s:02000 s:Grün i:250 s:G1", "$2 WriteDB 0 s:01000 s:Wohnen i:1500 s:2F4A",
         "$2 WriteDB 0 s:01000 s:Wohnen i:900 s:W2", "$2 WriteDB 0 s:01000 s:Wohnen i:500 s:W2", "$2 NumDB 0",
         "$2 CloseDB 0", "$2 CreateDB 0 s:Plan1 s:0 s:LI", "$2 WriteDB 0 s:05000 s:Hecke i:2500 s:L1", "$2 CloseDB 0",
         "$2 ShowFlBil 0 s:Plan1"});
    ASSERT_EQ(answers.size(), 14) << answers.join(u'|').toStdString();
    EXPECT_EQ(answers[2], QStringLiteral("Ich bin das Projekt Nord"));
    EXPECT_EQ(answers[8], QStringLiteral("3")) << "W2 written twice is one row";
    const QStringList windows = state().filter(QStringLiteral("window\twdtaFlBil\tBilanz\t1"));
    ASSERT_EQ(windows.size(), 1) << state().join(u'\n').toStdString();

    // The window's export: the save dialog takes the scripted file.
    ASSERT_TRUE(drive(QStringLiteral("wdtaFlBil"), {QStringLiteral("click PBEXCEL")}));
    const QString file = platform::fs::nativePath(workbook_).value();
    ASSERT_TRUE(QFile::exists(file));
    const QString cells =
        testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/balances/xlsx_cells.py"), {file})
            .join(u'\n');
    for (const char* c : {"cell\tFlächenbilanz\t7\t5\ts\t2F4A      \tGeneral",
                          "cell\tFlächenbilanz\t16\t1\ts\t01000\tGeneral", "cell\tFlächenbilanz\t16\t3\tn\t2000.0\t0.0",
                          "cell\tFlächenbilanz\t17\t3\tn\t250.0\t0.0", "cell\tLängenbilanz\t14\t4\tn\t2.5\tGeneral"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(c))) << c << "\n" << cells.toStdString();

    // Decimals that are no whole number are refused aloud, and no table is made with none.
    const QStringList refused =
        testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/mrv_test_client.py"), {busName_},
                               {"/ APPLICATIONWINDOW 1", "$1 ACTIVEDOCUMENT 1", "$2 CreateDB 0 s:Plan2 s:zwei s:FL"});
    ASSERT_EQ(refused.size(), 3) << refused.join(u'|').toStdString();
    EXPECT_EQ(refused[2], QStringLiteral("0"));
    const QDir attributes(demo_ + QStringLiteral("/Projekte/Nord/SACHDAT"));
    EXPECT_FALSE(attributes.entryList({QStringLiteral("FL_Plan1.DBF")}).isEmpty()) << "the folder the tables go to";
    EXPECT_TRUE(attributes.entryList({QStringLiteral("FL_Plan2*")}).isEmpty());
    EXPECT_TRUE(app_.call("QUIT").ok());
    EXPECT_TRUE(testing_env::waitFor([&] { return program_->state() == QProcess::NotRunning; }, 60000));
    // The boxes the program showed, as it recorded them at its end.
    EXPECT_TRUE(testing_env::readTextFile(testing_env::scratchDir() + QStringLiteral("/boxes.txt"))
                    .contains(QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.")));
}

}  // namespace
