#include "app/core/startup/reorganisation.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"
#include "platform/testing/test_env.h"
#include "tools/dbfbuild/table_builder.h"

#include <QDir>
#include <QFile>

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
        counter.FieldPut("SEARCHKEY", Value("P_NR"));
        counter.FieldPut("COUNTER", Value(value));
        ASSERT_TRUE(counter.SaveRecord());
    }
    double counterValue() {
        dbAutoInc counter(WorkDir() + QStringLiteral("AUTOINC.DBF"));
        EXPECT_TRUE(counter.SeekExact(Value("P_NR")));
        return counter.FieldGet("COUNTER").numberValue();
    }
    marovelion::testing::DataDirFixture data_;
    QString scratch_, install_, dbk_;
};

TEST_F(Reorganisation, TheRequestDeletesTheListedFilesSkipsCommentsAndIsGone) {
    for (const char* f : {"A.CDX", "B.NTX", "C.DBF", "D.cdx"})
        touch(dbk_ + "/" + f);
    touch(install_ + "/X.CDX");
    touch(scratch_ + "/OUT.CDX");
    touch(dbk_ + "/REORG.TXT", "; DBK\\*.DBF\r\nDBK\\*.NTX\r\n   DBK\\*.CDX\r\n\r\n*.CDX\r\n  ;*.TXT\r\n..\\*.CDX\r\n");
    CHKREORG();
    EXPECT_FALSE(QFile::exists(dbk_ + "/A.CDX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/B.NTX"));
    EXPECT_FALSE(QFile::exists(dbk_ + "/D.cdx"));
    EXPECT_TRUE(QFile::exists(dbk_ + "/C.DBF"));
    EXPECT_FALSE(QFile::exists(install_ + "/X.CDX"));  // a mask without directory: the installation directory
    EXPECT_TRUE(QFile::exists(scratch_ + "/OUT.CDX"));  // outside the installation directory
    EXPECT_FALSE(QFile::exists(dbk_ + "/REORG.TXT"));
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
    struct Case { const char* rows; bool table; const char* request; double counter; int deleted; double expected; };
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
    for (const char* f : {"A.CDX", "B.NTX", "C.DBF"})
        touch(dbk_ + "/" + f);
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

}  // namespace
