#include "app/core/startup/reorganisation.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/table_holder.h"
#include "platform/base/text_file.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/fifo.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "tools/dbfbuild/table_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::Value;

class Reorganisation : public ::testing::Test {
protected:
    void SetUp() override {
        const platform::Status s = data_.create(QStringLiteral("Inst"));
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        scratch_ = testing_env::scratchDir();
        install_ = data_.root();
        dbk_ = data_.dataDir();
    }
    void touch(const QString& path, const QByteArray& content = "x") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // AUTOINC with a P_NR row of 1000, as the start leaves it.
    void makeCounter(double value = 1000) {
        dbAutoInc counter(WorkDir() + QStringLiteral("AUTOINC.DBF"));
        ASSERT_TRUE(counter.Used());
        ASSERT_TRUE(counter.Append());
        ASSERT_TRUE(counter.FieldPut("SEARCHKEY", Value("P_NR")));
        ASSERT_TRUE(counter.FieldPut("COUNTER", Value(value)));
        ASSERT_TRUE(counter.SaveRecord());
    }
    double counterValue() {
        dbAutoInc counter(WorkDir() + QStringLiteral("AUTOINC.DBF"));
        EXPECT_TRUE(counter.SeekExact(Value("P_NR")));
        return counter.FieldGet("COUNTER").numberValue();
    }
    QByteArray request() {
        QFile f(dbk_ + "/REORG.TXT");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A table with an index, as the tables of the data directory have one.
    void makeTable(const QString& base) {
        const QString path = dbk_ + "/" + base + ".DBF";
        ASSERT_TRUE(platform::xbase::Table::create(path, {{"NAME", 'C', 10, 0}}).ok());
        auto t = platform::xbase::Table::open(path);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("NAME"), {}}).ok());
        ASSERT_TRUE((*t)->close().ok());
        ASSERT_TRUE(QFile::exists(dbk_ + "/" + base + ".CDX"));
    }
    QString log() {
        QFile f(dbk_ + "/PRUEF.LOG");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void openLog() {
        gcComputerName = QStringLiteral("PRUEF");
        OpenProgramLog(true);
    }
    marovelion::testing::DataDirFixture data_;
    QString scratch_, install_, dbk_;
};

TEST_F(Reorganisation, TheRequestDeletesTheListedFilesSkipsCommentsAndIsGone) {
    for (const char* f : {"A.CDX", "A.DBF", "B.NTX", "B.DBF", "C.DBF", "D.cdx", "D.DBF"}) touch(dbk_ + "/" + f);
    touch(install_ + "/X.CDX");
    touch(install_ + "/X.DBF");
    touch(scratch_ + "/OUT.CDX");
    touch(dbk_ + "/REORG.TXT", "; DBK\\*.DBF\r\nDBK\\*.NTX\r\n   DBK\\*.CDX\r\n\r\n*.CDX\r\n  ;*.TXT\r\n..\\*.CDX\r\n");
    CHKREORG();
    EXPECT_FALSE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/B.NTX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/D.cdx"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/C.DBF"));
    EXPECT_FALSE(QFile::exists(install_ + "/X.CDX"));   // a mask without directory: the installation directory
    EXPECT_TRUE(QFile::exists(scratch_ + "/OUT.CDX"));  // outside the installation directory
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
}

// A request as other editors save it: LF or CR LF, UTF-8 or UTF-16 with a byte-order mark.
TEST_F(Reorganisation, ARequestIsReadAsItsEditorWroteIt) {
    const auto utf16le = [](const QString& text) { return testing_env::utf16WithMark(text); };
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"LF", "DBK\\*.NTX\nDBK\\*.CDX\n"},
        {"CR LF", "DBK\\*.NTX\r\nDBK\\*.CDX\r\n"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "DBK\\*.NTX\r\nDBK\\*.CDX"},
        {"UTF-8 with a byte-order mark and LF",
         "\xEF\xBB\xBF"
         "DBK\\*.NTX\nDBK\\*.CDX\n"},
        {"UTF-16 with a byte-order mark", utf16le(QStringLiteral("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"A.CDX", "A.DBF", "B.NTX", "B.DBF"}) touch(dbk_ + "/" + f);
        touch(dbk_ + "/REORG.TXT", c.content);
        CHKREORG();
        EXPECT_FALSE(QFile::exists(dbk_ + "/A.CDX"));
        EXPECT_FALSE(QFile::exists(dbk_ + "/B.NTX"));
        EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
    }
}

// A request none of whose lines could be carried out is not the program's to throw away: it
// stays as it is, and the log says so.
TEST_F(Reorganisation, ARequestNoneOfWhoseLinesCouldBeReadStays) {
    touch(dbk_ + "/A.CDX");
    touch(dbk_ + "/A.DBF");
    const QByteArray content = "; von Hand\r\nDBK\\*.DBF\r\n..\\*.CDX\r\n";
    touch(dbk_ + "/REORG.TXT", content);
    openLog();
    CHKREORG();
    CloseProgramLog();
    EXPECT_EQ(request(), content);
    EXPECT_TRUE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_TRUE(
        log().contains(QStringLiteral("REORG.TXT bleibt unverändert: keine seiner Zeilen konnte ausgeführt werden")))
        << qPrintable(log());
}

// A FIFO under the request's name (another workstation may lay down anything in the shared data
// directory) is no request: an ordinary open would wait for a writer for ever, and what a writer
// sends is nobody's request. It is left as it is, and nothing is deleted.
TEST_F(Reorganisation, ARequestThatIsNoRegularFileIsNotReadAndStays) {
    touch(dbk_ + "/A.CDX");
    touch(dbk_ + "/A.DBF");
    {
        // A writer that sends a request to whoever opens the FIFO for reading.
        const testing_env::FifoWriter fifo(dbk_ + "/REORG.TXT", "DBK\\*.CDX\r\n");
        ASSERT_TRUE(fifo.made());
        openLog();
        CHKREORG();
        CloseProgramLog();
    }
    EXPECT_TRUE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_TRUE(QFileInfo(dbk_ + "/REORG.TXT").exists());
    EXPECT_TRUE(log().contains(QStringLiteral("REORG.TXT bleibt unverändert"))) << qPrintable(log());
}

TEST_F(Reorganisation, WithoutARequestNothingHappens) {
    touch(dbk_ + "/A.CDX");
    makeCounter();
    CHKREORG();
    EXPECT_TRUE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_EQ(counterValue(), 1000);
}

TEST_F(Reorganisation, TheProjectCounterFollowsTheLastProjectNumber) {
    // deleted: the record number (1-based) marked deleted, 0 for none.
    struct Case {
        const char* rows;
        bool table;
        const char* request;
        double counter;
        int deleted;
        double expected;
    };
    const Case cases[] = {
        {"1003\n1017\n1009\n", true, "; nichts\r\n", 1000, 0, 1018},
        // The usual request deletes every index first, PROJEKTE.CDX among them: the highest
        // number still wins, not the last record.
        {"1003\n1017\n1009\n", true, "DBK\\*.NTX\r\nDBK\\*.CDX\r\n", 1000, 0, 1018},
        // A project only marked deleted keeps its number: its drawing rows still carry it.
        {"1003\n1017\n1009\n", true, "DBK\\*.CDX\r\n", 1010, 2, 1018},
        {"1017\n1003\n", true, "; nichts\r\n", 1004, 1, 1018},
        // The counter never goes back below a number it gave out.
        {"1003\n1017\n1009\n", true, "DBK\\*.CDX\r\n", 2000, 0, 2000},
        {"", true, "DBK\\*.CDX\r\n", 1000, 0, 1000},
        {"", true, "; nichts\r\n", 1, 0, 1},
        {"", false, "; nichts\r\n", 1000, 0, 1000},
    };
    const bool hidden = platform::xbase::Table::hideDeleted();
    platform::xbase::Table::setHideDeleted(true);  // as the program runs
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " / " + c.request + " / " + std::to_string(c.deleted));
        for (const char* f : {"AUTOINC.DBF", "AUTOINC.CDX", "PROJEKTE.DBF", "PROJEKTE.CDX"})
            QFile::remove(dbk_ + "/" + f);
        makeCounter(c.counter);
        if (c.table) {
            const platform::Status s = dbfbuild::buildFromText(
                QStringLiteral("TABLE PROJEKTE\nFIELD P_NR N 8\nTAG PROJ_NR STR(P_NR,8)\nCOLUMNS P_NR\nROWS\n") +
                    QString::fromLatin1(c.rows),
                dbk_);
            ASSERT_TRUE(s.ok()) << s.message().toStdString();
        }
        if (c.deleted) {
            MyServer projects(dbk_ + QStringLiteral("/PROJEKTE.DBF"), false, false, QStringLiteral("DBFCDX"));
            ASSERT_TRUE(projects.Used());
            ASSERT_TRUE(projects.GoTo(std::uint32_t(c.deleted)));
            ASSERT_TRUE(projects.Delete());
            ASSERT_TRUE(projects.Commit());
        }
        touch(dbk_ + "/REORG.TXT", c.request);
        CHKREORG();
        EXPECT_EQ(counterValue(), c.expected);
    }
    platform::xbase::Table::setHideDeleted(hidden);
}

TEST_F(Reorganisation, TheCommandAsksDeletesTheIndexesAndLeavesTheTwoLines) {
    for (const char* f : {"A.CDX", "A.DBF", "B.NTX", "B.DBF", "C.DBF"}) touch(dbk_ + "/" + f);
    QStringList status;
    int checked = 0, ended = 0;
    ReorganisationShell shell;
    shell.statusText = [&](const QString& t) { status << t; };
    shell.checkProjectTable = [&] { ++checked; };
    shell.endWithoutQuestion = [&] { ++ended; };
    {
        platform::gui::ModalScript script;
        script.pushButton(platform::gui::IDNO);
        EXPECT_FALSE(EXTRASREORGANISATION(shell));
        EXPECT_TRUE(QFile::exists(dbk_ + "/A.CDX"));
        EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
        EXPECT_EQ(ended, 0);
    }
    platform::gui::ModalScript script;
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(EXTRASREORGANISATION(shell));
    EXPECT_FALSE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/B.NTX"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/C.DBF"));
    QFile request(dbk_ + "/REORG.TXT");
    ASSERT_TRUE(request.open(QIODevice::ReadOnly));
    EXPECT_EQ(request.readAll(), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
    EXPECT_EQ(status, QStringList({"Lösche Indexdatei B.NTX", "Lösche Indexdatei A.CDX", ""}));
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(ended, 1);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Datenreorganisation"));
    EXPECT_TRUE(
        boxes[0].text.startsWith(QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!")));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"));
}

// The program's windows close before an index goes: one kept open (its save question's Cancel)
// stops the command with nothing deleted, since the program could not end as it says.
TEST_F(Reorganisation, TheCommandClosesTheWindowsFirstAndAWindowKeptOpenStopsIt) {
    for (const char* f : {"A.CDX", "A.DBF"}) touch(dbk_ + "/" + f);
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the windows closed" : "a window kept open");
        QStringList steps;
        ReorganisationShell shell;
        shell.closeWindows = [&] {
            steps << QStringLiteral("windows") + (QFile::exists(dbk_ + "/A.CDX") ? QString() : QStringLiteral(" late"));
            return closes;
        };
        shell.checkProjectTable = [&] { steps << QStringLiteral("check"); };
        shell.endWithoutQuestion = [&] { steps << QStringLiteral("end"); };
        platform::gui::ModalScript script;
        script.pushButton(platform::gui::IDYES);
        EXPECT_EQ(EXTRASREORGANISATION(shell), closes);
        EXPECT_EQ(QFile::exists(dbk_ + "/A.CDX"), !closes);
        EXPECT_EQ(QFile::exists(dbk_ + "/REORG.TXT"), closes);
        EXPECT_EQ(steps, closes ? QStringList({"windows", "check", "end"}) : QStringList{"windows"});
        EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), closes ? 2u : 1u);
    }
}

// Another workstation has a table open: its index stays, and the request names it for the
// next start, which deletes it once the table is free.
TEST_F(Reorganisation, AnIndexWhoseTableAnotherWorkstationHasOpenStaysForTheNextStart) {
    makeTable("OFFEN");
    makeTable("FREI");
    touch(dbk_ + "/REORG.TXT", "DBK\\*.NTX\r\nDBK\\*.CDX\r\n");
    openLog();
    {
        marovelion::testing::TableHolder other(dbk_ + "/OFFEN.DBF");
        ASSERT_TRUE(other.ok()) << qPrintable(other.error());
        CHKREORG();
        EXPECT_TRUE(QFile::exists(dbk_ + "/OFFEN.CDX"));
        EXPECT_FALSE(QFile::exists(dbk_ + "/FREI.CDX"));
        EXPECT_EQ(request(), QByteArray("DBK\\OFFEN.CDX\r\n"));
    }
    CloseProgramLog();
    EXPECT_TRUE(log().contains(QStringLiteral("REORG.TXT: DBK\\OFFEN.CDX bleibt für den nächsten Start: ")))
        << qPrintable(log());
    CHKREORG();  // the next start, with the table free
    EXPECT_FALSE(QFile::exists(dbk_ + "/OFFEN.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
    auto t = platform::xbase::Table::open(dbk_ + "/OFFEN.DBF");
    EXPECT_TRUE(t.ok()) << t.message().toStdString();
}

// A kept index whose name holds a character Windows-1252 has no byte for is asked for by that
// very name: a "?" in its place would be a wildcard that takes the index of another table.
TEST_F(Reorganisation, AnIndexKeptForTheNextStartIsAskedForByItsOwnName) {
    const QString held = QString::fromUtf8(
        "FL_\xC4\x8C"
        "ESK\xC3\x81");                                          // FL_ČESKÁ
    const QString other = QString::fromUtf8("FL_RESK\xC3\x81");  // FL_RESKÁ
    makeTable(held);
    makeTable(other);
    touch(dbk_ + "/REORG.TXT", "DBK\\*.CDX\r\n");
    {
        marovelion::testing::TableHolder holder(dbk_ + "/" + held + ".DBF");
        ASSERT_TRUE(holder.ok()) << qPrintable(holder.error());
        CHKREORG();
        EXPECT_TRUE(QFile::exists(dbk_ + "/" + held + ".CDX"));
        EXPECT_FALSE(QFile::exists(dbk_ + "/" + other + ".CDX"));
    }
    EXPECT_EQ(platform::decodeTextFile(request()).text, QStringLiteral("DBK\\") + held + QStringLiteral(".CDX\r\n"));
    // The other table is opened meanwhile and builds its index again.
    QFile::remove(dbk_ + "/" + other + ".DBF");
    makeTable(other);
    CHKREORG();  // the next start, with the table free
    EXPECT_FALSE(QFile::exists(dbk_ + "/" + held + ".CDX"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/" + other + ".CDX")) << "only the index asked for goes";
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
}

TEST_F(Reorganisation, TheCommandLeavesTheIndexOfATableAnotherWorkstationHasOpen) {
    makeTable("OFFEN");
    makeTable("FREI");
    marovelion::testing::TableHolder other(dbk_ + "/OFFEN.DBF");
    ASSERT_TRUE(other.ok()) << qPrintable(other.error());
    ReorganisationShell shell;
    platform::gui::ModalScript script;
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(EXTRASREORGANISATION(shell));
    EXPECT_TRUE(QFile::exists(dbk_ + "/OFFEN.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/FREI.CDX"));
    EXPECT_EQ(request(), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));  // asks the next start for it
}

// A request that cannot be written leaves an index kept for another workstation for good:
// the log says so.
// A FIFO under the request's name neither holds the command nor gets the request: the request
// takes its place as a file of its own.
TEST_F(Reorganisation, TheRequestTakesThePlaceOfAFifoUnderItsName) {
    const testing_env::FifoReader fifo(dbk_ + "/REORG.TXT");
    ASSERT_TRUE(fifo.made());
    EXPECT_TRUE(WriteReorgRequest().ok());
    EXPECT_TRUE(fifo.received().isEmpty()) << "nothing reached the FIFO";
    EXPECT_TRUE(QFileInfo(dbk_ + "/REORG.TXT").isFile());
    EXPECT_EQ(request(), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
}

TEST_F(Reorganisation, ARequestThatCannotBeWrittenIsLogged) {
    ASSERT_TRUE(QDir().mkpath(dbk_ + "/REORG.TXT"));  // in the way as root too
    openLog();
    ReorganisationShell shell;
    platform::gui::ModalScript script;
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(EXTRASREORGANISATION(shell));
    CloseProgramLog();
    EXPECT_TRUE(log().contains(QStringLiteral("Datenreorganisation: Die Datei ") + WorkDir() +
                               QStringLiteral("REORG.TXT konnte nicht geschrieben werden")))
        << qPrintable(log());
}

// Only masks of index files are carried out; every other mask inside the installation is
// logged and skipped, as are those that leave it.
TEST_F(Reorganisation, OnlyMasksOfIndexFilesAreCarriedOut) {
    for (const char* f : {"OBJPROF.DBF", "OBJPROF.FPT", "KVNT.DBF", "Korvalin.INI", "Marovelion", "A.CDX", "A.DBF",
                          "B.NTX", "B.DBF", "C.CD1"})
        touch(dbk_ + "/" + f);
    touch(install_ + "/PRG.EXE");
    const char* skipped[] = {"DBK\\*",     "DBK\\*.*",   "DBK\\*.DBF",     "DBK\\KVNT.DBF", "*.EXE",
                             "DBK\\*.C?X", "DBK\\*.INI", "DBK\\OBJPROF.*", "DBK\\*.",       "*"};
    QByteArray content;
    for (const char* mask : skipped) content += QByteArray(mask) + "\r\n";
    content += "DBK\\*.CDX\r\nDBK\\*.ntx\r\n";
    touch(dbk_ + "/REORG.TXT", content);
    openLog();
    CHKREORG();
    CloseProgramLog();
    for (const char* f : {"OBJPROF.DBF", "OBJPROF.FPT", "KVNT.DBF", "Korvalin.INI", "Marovelion", "C.CD1"})
        EXPECT_TRUE(QFile::exists(dbk_ + "/" + f)) << f;
    EXPECT_TRUE(QFile::exists(install_ + "/PRG.EXE"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/B.NTX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
    for (const char* mask : skipped)
        EXPECT_TRUE(log().contains(QStringLiteral("REORG.TXT: Eintrag nennt keine Indexdateien, übersprungen: ") +
                                   QString::fromLatin1(mask) + QStringLiteral("\r\n")))
            << mask << "\n"
            << qPrintable(log());
}

// An index goes only with the table that owns it held: one beside no table of its name is
// kept, and one whose table the user may not write is kept too; each is logged at this start
// and not asked for again at the next.
TEST_F(Reorganisation, AnIndexWithoutItsTableOrWithATableThatMayNotBeWrittenIsKeptAndLogged) {
    touch(dbk_ + "/WAISE.CDX");
    makeTable("NURLESEN");
    ASSERT_TRUE(QFile::setPermissions(dbk_ + "/NURLESEN.DBF",
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    makeTable("FREI");
    touch(dbk_ + "/REORG.TXT", "DBK\\*.NTX\r\nDBK\\*.CDX\r\n");
    openLog();
    CHKREORG();
    CloseProgramLog();
    EXPECT_TRUE(QFile::exists(dbk_ + "/WAISE.CDX"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/NURLESEN.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/FREI.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT")) << request().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("REORG.TXT: DBK\\WAISE.CDX bleibt: keine Tabelle WAISE.DBF gehört dazu")))
        << qPrintable(log());
    EXPECT_TRUE(log().contains(
        QStringLiteral("REORG.TXT: DBK\\NURLESEN.CDX bleibt: die Tabelle NURLESEN.DBF ist schreibgeschützt")))
        << qPrintable(log());
    // The next start finds nothing asked for and logs nothing of them again.
    QFile::remove(dbk_ + "/PRUEF.LOG");
    openLog();
    CHKREORG();
    CloseProgramLog();
    EXPECT_FALSE(log().contains(QStringLiteral("NURLESEN"))) << qPrintable(log());
    // The command keeps them alike.
    openLog();
    ReorganisationShell shell;
    platform::gui::ModalScript script;
    script.pushButton(platform::gui::IDYES);
    EXPECT_TRUE(EXTRASREORGANISATION(shell));
    CloseProgramLog();
    EXPECT_TRUE(QFile::exists(dbk_ + "/WAISE.CDX"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/NURLESEN.CDX"));
    EXPECT_TRUE(
        log().contains(QStringLiteral("Datenreorganisation: WAISE.CDX bleibt: keine Tabelle WAISE.DBF gehört dazu")))
        << qPrintable(log());
}

// The counter's row locked by another work area: the correction waits for the lock and, when
// it does not come, leaves the request for the next start instead of skipping it.
TEST_F(Reorganisation, ACounterRowThatStaysLockedLeavesTheCorrectionForTheNextStart) {
    makeCounter(1000);
    ASSERT_TRUE(
        dbfbuild::buildFromText(
            QStringLiteral("TABLE PROJEKTE\nFIELD P_NR N 8\nTAG PROJ_NR STR(P_NR,8)\nCOLUMNS P_NR\nROWS\n1017\n"), dbk_)
            .ok());
    touch(dbk_ + "/REORG.TXT", "; nichts\r\n");
    {
        dbAutoInc other(WorkDir() + QStringLiteral("AUTOINC.DBF"));  // a work area of its own holds the row
        ASSERT_TRUE(other.SeekExact(Value("P_NR")));
        ASSERT_TRUE(other.RLock(other.RecNo()));
        CHKREORG(200);
        ASSERT_TRUE(QFile::exists(dbk_ + "/REORG.TXT"));
    }
    EXPECT_EQ(counterValue(), 1000);
    CHKREORG();  // the next start
    EXPECT_EQ(counterValue(), 1018);
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
}

}  // namespace
