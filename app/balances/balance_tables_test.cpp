/*
 * Exercises the making, opening and indexing of balance result tables, and the start-up check of
 * the schema tables, against real files in a scratch directory. Result tables are made with
 * CREATEOBJEKTDB, filled through the table engine by appendRows and opened with FLSERVER, which
 * builds the tags; what came out is read back through a fresh Table or the returned server.
 * Creation is refused while the table is open elsewhere, so handles are kept in inner scopes or
 * loop bodies that end before the next creation. The schema tests first set the process's current
 * directory, because the schema classes are opened there without a path, and then run
 * CHKFLBILINDEX and look at files, tags and message boxes.
 */
#include "app/balances/balance_tables.h"
#include "app/balances/balances.h"

#include "app/core/startup/startup_notices.h"
#include "app/core/startup/startup_steps.h"

#include "lib/global_store.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table_hold.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace marovelion;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

using Result = platform::Result<std::unique_ptr<Table>>;

// A project's attribute-data directory in Windows form, ending in a backslash.
class ResultTables : public ::testing::Test {
protected:
    // The same directory is kept in two forms: the native path for Qt's file calls and the engine,
    // the Windows path for the published functions. The directory must exist before a table is
    // created in it.
    void SetUp() override {
        native_ = testing_env::scratchDir() + QStringLiteral("/Projekt/Sach");
        ASSERT_TRUE(QDir().mkpath(native_));
        dir_ = platform::fs::windowsPath(native_) + QLatin1Char('\\');
    }
    // Native path of a file in the directory. The name is given with its extension, unlike the
    // names passed to FLSERVER.
    QString file(const QString& name) const { return native_ + QLatin1Char('/') + name; }

    // Rows appended through the engine as another writer would: {code, object id, value}.
    static void appendRows(const QString& path, const std::vector<std::tuple<QString, QString, double>>& rows) {
        // The table is closed when t goes out of scope at the end of the helper, so a caller may
        // create or open the table anew straight afterwards. A failing ASSERT here leaves the
        // helper but not the calling test.
        Result t = Table::open(path);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        for (const auto& [code, id, value] : rows) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut(QStringLiteral("CODE_NR"), Value(code)).ok());
            ASSERT_TRUE((*t)->fieldPut(QStringLiteral("OBJ_ID"), Value(id)).ok());
            ASSERT_TRUE((*t)->fieldPut(QStringLiteral("FLAECHE"), Value(value)).ok());
            // The record lock is given up after each row, so the helper holds no row longer than
            // it takes to fill it.
            ASSERT_TRUE((*t)->unlockAll().ok());
        }
        ASSERT_TRUE((*t)->commit().ok());
    }
    // Without a trailing separator; file() puts one in.
    QString native_;
    // Ends in a backslash, because table names are appended to it directly, as in dir_ +
    // "FL_Plan".
    QString dir_;
};

// The width of FLAECHE grows with its decimals: "2" gives 10 + 2 = 12 and "10" gives 20. An empty
// text counts as 0, and the blanks around " 4 " are ignored.
TEST_F(ResultTables, CreatesTheElevenFieldsWithTheGivenDecimals) {
    struct Case {
        const char* decimals;
        int width;
        int places;
    } cases[] = {{"2", 12, 2}, {"0", 10, 0}, {"", 10, 0}, {" 4 ", 14, 4}, {"10", 20, 10}};
    // Each pass makes the same FL_Plan again, so from the second pass on the creation also
    // replaces an existing table. That works because t is closed at the end of the pass before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QString::fromUtf8(c.decimals), QStringLiteral("FL"), dir_));
        Result t = Table::open(file(QStringLiteral("FL_Plan.DBF")));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        const platform::xbase::Structure s = (*t)->structure();
        const QStringList names = {"CODE_NR", "BEZEICHN", "FLAECHE",  "WERT1", "WERT2", "WERT3",
                                   "OBJ_ID",  "LFD_NUM",  "LFD_NUM2", "TYPUS", "ANZAHL"};
        // Fatal on purpose: the lines below index the structure up to 10 and would read past the
        // end of a shorter one.
        ASSERT_EQ(s.size(), 11u);
        for (int i = 0; i < 11; ++i) EXPECT_EQ(s[i].name, names[i]);
        EXPECT_EQ(s[0].type, 'C');
        EXPECT_EQ(s[0].length, 20);
        EXPECT_EQ(s[1].type, 'C');
        EXPECT_EQ(s[1].length, 220);
        EXPECT_EQ(s[2].type, 'N');
        EXPECT_EQ(s[2].length, c.width);
        EXPECT_EQ(s[2].decimals, c.places);
        for (int i : {3, 4, 5}) {
            EXPECT_EQ(s[i].type, 'N');
            EXPECT_EQ(s[i].length, 3);
            EXPECT_EQ(s[i].decimals, 0);
        }
        EXPECT_EQ(s[6].type, 'C');
        EXPECT_EQ(s[6].length, 10);
        for (int i : {7, 8}) {
            EXPECT_EQ(s[i].type, 'N');
            EXPECT_EQ(s[i].length, 4);
        }
        EXPECT_EQ(s[9].type, 'C');
        EXPECT_EQ(s[9].length, 30);
        EXPECT_EQ(s[10].type, 'N');
        EXPECT_EQ(s[10].length, 10);
        EXPECT_EQ(s[10].decimals, 2);
        // The fallback 99 makes a failed count differ from the expected 0, so an error cannot pass
        // for an empty table.
        EXPECT_EQ((*t)->recCount().valueOr(99), 0u);
    }
}

// The old table has two decimals and one row, so a refused creation that had touched it would show
// in the width, the places or the row count.
TEST_F(ResultTables, DecimalsThatAreNoWholeNumberAreRefusedAndTheOldTableKept) {
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_));
    appendRows(file(QStringLiteral("FL_Plan.DBF")), {{QStringLiteral("1.1"), QStringLiteral("A1"), 12.25}});
    // Beside texts that are no number, the list holds a signed one ("+2"), one whose field would
    // be 10 + 11 = 21 wide, and one too large for a 32-bit int.
    for (const char* decimals : {"zwei", "-3", "2,5", "2.5", "2x", "+2", "11", "99999999999"}) {
        SCOPED_TRACE(decimals);
        const platform::Status created =
            CREATEOBJEKTDB(QStringLiteral("Plan"), QString::fromUtf8(decimals), QStringLiteral("FL"), dir_);
        EXPECT_FALSE(created.ok());
        Result t = Table::open(file(QStringLiteral("FL_Plan.DBF")));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        // Still the 10 + 2 layout of the first creation. The row count falls back to 0 here, since
        // 1 is expected and a failed count must not match it.
        EXPECT_EQ((*t)->structure()[2].length, 12);
        EXPECT_EQ((*t)->structure()[2].decimals, 2);
        EXPECT_EQ((*t)->recCount().valueOr(0), 1u);
    }
}

TEST_F(ResultTables, NameAndTypeAreTrimmedAndTheStatusLineNamesTheTable) {
    QStatusBar bar;
    // The creator finds the status bar through this global. The variant holds a bare pointer and
    // does not own the bar.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&bar));
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral(" Plan 1 "), QStringLiteral("1"), QStringLiteral(" fl "), dir_));
    // Emptied before bar is destroyed at the end of the test, so that no later code finds a
    // dangling pointer in the global store.
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("FL_Plan 1.DBF"))));
    // The outer blanks of " Plan 1 " are gone and the inner one stays; " fl " has become "FL_".
    // The message gives the path without the extension.
    EXPECT_EQ(bar.currentMessage(), QStringLiteral("Ich erzeuge die Datenbank ") + dir_ + QStringLiteral("FL_Plan 1"));
    // No file of the temporary name stays behind.
    EXPECT_EQ(QDir(native_).entryList(QDir::Files), QStringList{QStringLiteral("FL_Plan 1.DBF")});
}

// The names cover the empty and the blank text, the two dot names, separators, a drive colon,
// wildcards, a line break and a pipe. The types cover an unknown one, an empty one and one that
// merely begins with a valid type.
TEST_F(ResultTables, RefusesTypesAndNamesThatAreNoResultTable) {
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {{"Plan", "XX"}, {"Plan", ""}, {"Plan", "FLX"}, {"", "FL"},     {"  ", "LI"},
                 {"..", "FL"},   {".", "ME"},  {"a\\b", "FL"},  {"../b", "FL"}, {"C:x", "FL"},
                 {"a*b", "FL"},  {"a?", "FL"}, {"x\ny", "FL"},  {"a|b", "ME"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.type);
        // The warning is the caller's to show (the project window's CreateDB).
        platform::gui::ModalScript script;
        // The script records message boxes requested while it is alive. The reason has to come
        // back in the status alone, with no box opened.
        const platform::Status created =
            CREATEOBJEKTDB(QString::fromUtf8(c.name), QStringLiteral("2"), QString::fromUtf8(c.type), dir_);
        EXPECT_FALSE(created.ok());
        EXPECT_TRUE(created.message().startsWith(QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\n")))
            << created.message().toStdString();
        EXPECT_TRUE(script.requests().empty());
    }
    // Checked once after all cases: a refused call may leave neither a table nor a temporary file
    // behind.
    EXPECT_TRUE(QDir(native_).entryList(QDir::Files).isEmpty())
        << QDir(native_).entryList(QDir::Files).join(u',').toStdString();
    // The directory above is looked at as well, because a name such as "../b" carries a path of
    // its own.
    EXPECT_TRUE(QDir(native_ + QStringLiteral("/..")).entryList({QStringLiteral("*.DBF")}, QDir::Files).isEmpty());
}

// Made first with two decimals, rows and an index, then again with none, so that a leftover of the
// old table shows in the count, the layout or the tags.
TEST_F(ResultTables, ANewTableReplacesTheOldOneAndItsIndex) {
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("LI"), dir_));
    {
        // Creation alone leaves just the DBF; this opening builds the CDX that the test later
        // expects to vanish. The block closes the server again, as the second creation would
        // otherwise be refused.
        std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("LI_Plan"));
        ASSERT_TRUE(t);
    }
    appendRows(file(QStringLiteral("LI_Plan.DBF")), {{"01000", "A1", 1.5}, {"02000", "A2", 2.5}});
    ASSERT_TRUE(QFile::exists(file(QStringLiteral("LI_Plan.CDX"))));
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("0"), QStringLiteral("LI"), dir_));
    Result t = Table::open(file(QStringLiteral("LI_Plan.DBF")));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ((*t)->recCount().valueOr(99), 0u);
    EXPECT_EQ((*t)->structure()[2].decimals, 0);
    // An index kept from the old table would point at rows the new one does not have, so both the
    // tags and the file must be gone.
    EXPECT_TRUE((*t)->orderNames().isEmpty());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("LI_Plan.CDX"))));
}

// Runs three causes of failure against one table with two rows and its index. Each pass ends by
// proving the table whole, which is also the starting point of the next pass.
TEST_F(ResultTables, AFailedCreationKeepsTheOldTable) {
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_));
    appendRows(file(QStringLiteral("FL_Plan.DBF")), {{"01000", "A1", 1.5}, {"02000", "A2", 2.5}});
    { ASSERT_TRUE(FLSERVER(dir_ + QStringLiteral("FL_Plan"))); }
    struct Case {
        const char* why;
        const char* decimals;
        bool holdOpen;
        bool heldElsewhere;
    } cases[] = {{"FLAECHE wider than a numeric field may be", "11", false, false},
                 {"the old table is open in another work area", "2", true, false},
                 // Another workstation's exclusive open (a pack, a rebuild): its lock is all
                 // this process sees of it, and no work area of this one can open the table.
                 {"the old table is held exclusively by another workstation", "2", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Declared outside the if so that the open table lives on through the creation below.
        std::unique_ptr<Table> holder;
        if (c.holdOpen) {
            Result held = Table::open(file(QStringLiteral("FL_Plan.DBF")));
            ASSERT_TRUE(held.ok());
            holder = std::move(held).value();
        }
        // A default-constructed hold has nothing locked; the third case alone moves a real one
        // into it.
        platform::xbase::TableHold elsewhere;
        if (c.heldElsewhere) {
            platform::Result<platform::xbase::TableHold> held =
                platform::xbase::TableHold::take(file(QStringLiteral("FL_Plan.DBF")));
            // Success of take() is not enough for this test: held() must confirm the lock, or the
            // creation would run against a free table.
            ASSERT_TRUE(held.ok() && held->held());
            elsewhere = std::move(held).value();
        }
        platform::gui::ModalScript script;
        const platform::Status created =
            CREATEOBJEKTDB(QStringLiteral("Plan"), QString::fromUtf8(c.decimals), QStringLiteral("FL"), dir_);
        EXPECT_TRUE(script.requests().empty());
        // The text is the same for all three causes. It names the table by its full path without
        // the extension.
        EXPECT_EQ(
            created.message(),
            QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\nBitte überprüfen Sie, ob Sie gerade die "
                           "Flächenbilanz\r\nzur aktuellen Zeichnung geöffnet haben,\r\ndie Datei ") +
                dir_ +
                QStringLiteral("FL_Plan mit einem\r\nanderen Datenbankprogramm bearbeiten oder\r\nkeine "
                               "Schreibrechte auf der Festplatte besitzen\r\nund exportieren Sie dann die Daten "
                               "erneut.\r\nDie Daten sind inkonsistent!"));
        // Both holds have to go before FLSERVER opens the table, which it could not do under an
        // exclusive lock. In the passes that took neither, there is nothing to give up.
        holder.reset();
        elsewhere.release();
        std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->RecCount(), 2u);
        ASSERT_TRUE(t->SetOrder(QStringLiteral("OBJ_ID")));
        // Finding "A2" shows that the old index still answers for the old rows, beyond the rows
        // merely being counted.
        EXPECT_TRUE(t->SeekExact(Value(QStringLiteral("A2"))));
        // QDir sorts by name, hence CDX before DBF. The exact list also proves that the failed run
        // left no temporary file.
        EXPECT_EQ(QDir(native_).entryList(QDir::Files),
                  (QStringList{QStringLiteral("FL_Plan.CDX"), QStringLiteral("FL_Plan.DBF")}));
    }
}

// A table file that is no table (cut to its first bytes by a crash) is held by nobody: the new
// table takes its place.
TEST_F(ResultTables, AnOldFileThatIsNoTableIsReplaced) {
    // Seven bytes are fewer than the 32 of a DBF file header, so the file cannot be opened as a
    // table.
    ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("FL_Plan.DBF")), QByteArray(7, 'x')));
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_));
    Result t = Table::open(file(QStringLiteral("FL_Plan.DBF")));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ((*t)->recCount().valueOr(99), 0u);
}

// Another workstation making the same drawing's table holds its new table until it takes the
// old one's place: a run meanwhile is refused and leaves both tables as they are.
TEST_F(ResultTables, ACreationUnderWayElsewhereIsRefusedAndLeftAlone) {
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_));
    appendRows(file(QStringLiteral("FL_Plan.DBF")), {{"01000", "A1", 1.5}, {"02000", "A2", 2.5}});
    const QString underWay = file(QStringLiteral("~FL_Plan.DBF"));
    // Stands in for the other workstation: a table under the temporary name, "~" before the final
    // one, kept open by held during the creation attempt.
    ASSERT_TRUE(Table::create(underWay, resultTableStructure(0)).ok());
    Result held = Table::open(underWay);
    ASSERT_TRUE(held.ok());
    // Calls createResultTable directly because the precise reason is checked here; CREATEOBJEKTDB
    // answers failures with its general warning.
    const platform::Status created =
        createResultTable(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_);
    EXPECT_FALSE(created.ok());
    EXPECT_EQ(created.message(), QStringLiteral("Die Tabelle %1FL_Plan.DBF wird gerade von einem anderen "
                                                "Arbeitsplatz erzeugt.")
                                     .arg(dir_));
    // The temporary file belongs to the other run, so the refused one may not clear it away as its
    // own leftover.
    EXPECT_TRUE(QFile::exists(underWay));
    EXPECT_TRUE((*held)->close().ok());
    Result old = Table::open(file(QStringLiteral("FL_Plan.DBF")));
    ASSERT_TRUE(old.ok());
    EXPECT_EQ((*old)->recCount().valueOr(0), 2u);
}

TEST_F(ResultTables, OpeningRebuildsBothTagsAndSelectsTheCodeOrder) {
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("FL"), dir_));
    // An index that answers wrongly: CODE_NR on another key, no OBJ_ID.
    {
        Result t = Table::open(file(QStringLiteral("FL_Plan.DBF")));
        ASSERT_TRUE(t.ok());
        // A tag with the right name but the key OBJ_ID. A check of tag names alone would accept
        // it, and walks by code would come out in object order.
        ASSERT_TRUE((*t)->createOrder({QStringLiteral("CODE_NR"), QStringLiteral("OBJ_ID"), {}}).ok());
    }
    appendRows(file(QStringLiteral("FL_Plan.DBF")), {{"B", "x3", 1}, {"A", "x1", 2}, {"B", "X2", 3}, {"a", "x4", 4}});
    // FLSERVER makes both tags anew, unlike openResultTableToRead, which keeps a tag that is
    // already there.
    std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->OrderName().toUpper(), QStringLiteral("CODE_NR"));
    EXPECT_EQ(t->OrderInfo()->keyExpression.toUpper(), QStringLiteral("UPPER(CODE_NR)"));
    QStringList walk;
    // The keys of the four records are B, A, B, A. The two A rows come first in record order (x1,
    // x4), then the two B rows (x3, X2).
    for (t->GoTop(); !t->EoF(); t->Skip()) walk << t->FieldGetTrim("OBJ_ID");
    // Equal codes in record order; codes compared upper-cased.
    EXPECT_EQ(walk, (QStringList{"x1", "x4", "x3", "X2"}));
    ASSERT_TRUE(t->SetOrder(QStringLiteral("OBJ_ID")));
    EXPECT_EQ(t->OrderInfo()->keyExpression.toUpper(), QStringLiteral("UPPER(OBJ_ID)"));
    // The stored id is "x3"; the upper-cased key lets "X3" find it. It is the first record, whose
    // code is B.
    ASSERT_TRUE(t->Seek(Value(QStringLiteral("X3"))));
    EXPECT_EQ(t->FieldGetTrim("CODE_NR"), QStringLiteral("B"));
    // A table that does not exist gives a null pointer, so callers must test the result before
    // using it.
    EXPECT_FALSE(FLSERVER(dir_ + QStringLiteral("FL_Fehlt")));
}

// An index a crashed writer left unreadable, or none at all: opening builds both tags from the
// rows when no other work area holds the table.
TEST_F(ResultTables, AnUnreadableOrMissingIndexIsBuiltOnOpen) {
    // The second pass creates the table anew over the first pass's, whose server was closed when
    // its pass ended.
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "unreadable" : "missing");
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("FL"), dir_));
        appendRows(file(QStringLiteral("FL_Plan.DBF")), {{"B", "x2", 1}, {"A", "x1", 2}});
        // Both passes start from no index file; the damaged one then gets 700 bytes that are no
        // index.
        QFile::remove(file(QStringLiteral("FL_Plan.CDX")));
        if (damaged) ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("FL_Plan.CDX")), QByteArray(700, 'x')));
        std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->OrderName().toUpper(), QStringLiteral("CODE_NR"));
        // No explicit GoTop: after opening, the server stands on the first row by code. That is
        // "A" with x1, although it was appended second.
        EXPECT_EQ(t->FieldGetTrim("OBJ_ID"), QStringLiteral("x1"));
        ASSERT_TRUE(t->SetOrder(QStringLiteral("OBJ_ID")));
        EXPECT_TRUE(t->SeekExact(Value(QStringLiteral("X2"))));
    }
}

// Another process keeps appending to the table while it is opened (and its tags rebuilt) again
// and again: afterwards every row is found by its object id and both tags agree with the rows.
TEST_F(ResultTables, RebuildingTheTagsLosesNoRowOfAnotherWriter) {
    // Two processes work on one table: the child appends 400 rows while the parent opens it
    // repeatedly, rebuilding the tags each time. A row appended during a rebuild must not be
    // missing from the new tags.
    ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir_));
    { ASSERT_TRUE(FLSERVER(dir_ + QStringLiteral("FL_Plan"))); }
    appendRows(file(QStringLiteral("FL_Plan.DBF")), {{"01000", "P0", 1}});
    constexpr int kRows = 400;
    const QString path = file(QStringLiteral("FL_Plan.DBF"));
    // The child leaves through _exit on each path, so it never returns into the test runner or
    // runs the parent's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        {
            // Opened after the fork so that the child has its own file handle and locks, as a
            // separate program would. The block closes the table before _exit, which runs no
            // destructors.
            Result t = Table::open(path);
            if (!t.ok()) {
                fprintf(stderr, "child: %s\n", qPrintable(t.message()));
                ::_exit(2);
            }
            for (int i = 1; i <= kRows; ++i) {
                // Each row is unlocked and committed by itself, which lets the parent's rebuilds
                // fall between rows. Codes repeat in sevens, padded to five digits (row 8 gets
                // "00001"), while the object ids stay unique.
                bool ok = (*t)->append().ok() &&
                          (*t)->fieldPut(QStringLiteral("CODE_NR"),
                                         Value(QStringLiteral("%1").arg(i % 7, 5, 10, QLatin1Char('0'))))
                              .ok() &&
                          (*t)->fieldPut(QStringLiteral("OBJ_ID"), Value(QStringLiteral("C%1").arg(i))).ok() &&
                          (*t)->unlockAll().ok() && (*t)->commit().ok();
                // The first failure alone is printed, to keep the output short; the exit code 3
                // still reports that there were some.
                if (!ok && ++failures == 1) fprintf(stderr, "child: row %d failed\n", i);
            }
        }
        ::_exit(failures == 0 ? 0 : 3);
    }
    int opened = 0;
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop keeps opening until
    // the child has ended and its status is stored.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
        ASSERT_TRUE(t);
        ++opened;
    }
    // The exit code is meaningful only after a normal exit, so that is asserted first. Code 2
    // means the child could not open the table, 3 that a row failed.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // One more opening after the child's end, so that the final tags are built with no writer
    // about.
    std::unique_ptr<MyServer> t = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
    ASSERT_TRUE(t);
    // The 400 rows of the child and the row "P0" from before the fork.
    EXPECT_EQ(t->RecCount(), kRows + 1u);
    ASSERT_TRUE(t->SetOrder(QStringLiteral("OBJ_ID")));
    // Exact seeks, because a seek of "C1" as a mere prefix could also be satisfied by "C10".
    for (int i = 1; i <= kRows; ++i) EXPECT_TRUE(t->SeekExact(Value(QStringLiteral("C%1").arg(i)))) << i;
    Result check = Table::open(path);
    ASSERT_TRUE(check.ok());
    // The seeks went through OBJ_ID only; this compares CODE_NR with the rows as well.
    const platform::Status verified = (*check)->verifyIndexes();
    EXPECT_TRUE(verified.ok()) << verified.message().toStdString() << " after " << opened << " openings";
}

// "FL_" stands three times in the path: in the directory, at the start of the file name and inside
// the drawing name. Only the second may change, so a plain text replacement would fail here.
TEST(ResultTableNames, SiblingsReplaceOnlyThePrefixOfTheFileName) {
    EXPECT_EQ(siblingResultTable(QStringLiteral("C:\\FL_DATEN\\FL_PLAN_FL_1.DBF"), BalanceKind::Lengths),
              QStringLiteral("C:\\FL_DATEN\\LI_PLAN_FL_1.DBF"));
    EXPECT_EQ(siblingResultTable(QStringLiteral("C:\\FL_DATEN\\FL_PLAN_FL_1.DBF"), BalanceKind::Quantities),
              QStringLiteral("C:\\FL_DATEN\\ME_PLAN_FL_1.DBF"));
    // A path without a directory works too, and asking for the areas gives the path back
    // unchanged.
    EXPECT_EQ(siblingResultTable(QStringLiteral("FL_X.DBF"), BalanceKind::Areas), QStringLiteral("FL_X.DBF"));
}

}  // namespace

namespace {

// The start-up's check of the schema tables, as the balances enter it.
class SchemaTables : public ::testing::Test {
protected:
    // The current directory belongs to the whole process and must be set before a schema class is
    // opened, since the constructors without arguments look for their tables there.
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/DBK");
        ASSERT_TRUE(QDir().mkpath(dir_));
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir_)).ok());
        RegisterBalances();
    }
    QString dir_;
};

TEST_F(SchemaTables, TheStartUpCheckCreatesBothTablesWithTheirTags) {
    CHKFLBILINDEX();
    for (const char* f : {"FLBIL.DBF", "FLBIL.CDX", "FLBILDEF.DBF", "FLBILDEF.CDX"})
        EXPECT_TRUE(QFile::exists(dir_ + QLatin1Char('/') + QString::fromLatin1(f))) << f;
    // Opened without a path, as the windows do it, so this also shows that the check put the
    // tables where the class looks for them.
    dbFlBil schemas;
    ASSERT_TRUE(schemas.Used());
    // The tag is in force right after opening, without a SetOrder call.
    EXPECT_EQ(schemas.OrderName().toUpper(), QStringLiteral("FLBILN"));
    dbFlBilDef elements;
    ASSERT_TRUE(elements.Used());
    for (const char* tag : {"EBENE", "NAME", "CODE", "PARENTNAME"})
        EXPECT_TRUE(elements.SetOrder(QString::fromLatin1(tag))) << tag;
}

// A damaged schema table is told at start in a box that names the file and the reason; the
// file stays as it was (never replaced by an empty table), and the other table is made.
TEST_F(SchemaTables, ADamagedSchemaTableIsToldAtStartAndKept) {
    // Each pass damages one of the two tables and leaves the other missing, so the check must go
    // on past the failure whichever table it meets it in.
    const struct {
        const char* file;
        const char* other;
        QByteArray bytes;
    } cases[] = {
        {"FLBIL.DBF", "FLBILDEF.DBF", QByteArray("\x03\x7c\x01\x01\x05\x00\x00\x00", 8)},  // head cut short
        {"FLBILDEF.DBF", "FLBIL.DBF", QByteArray(700, 'x')},                               // no table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears what the previous pass left, its damaged file included; otherwise the second pass
        // would find two damaged tables and expect one box.
        for (const QString& f : QDir(dir_).entryList(QDir::Files)) ASSERT_TRUE(QFile::remove(dir_ + u'/' + f));
        const QString damaged = dir_ + u'/' + QString::fromLatin1(c.file);
        ASSERT_TRUE(testing_env::writeFile(damaged, c.bytes));
        platform::gui::ModalScript script;
        CHKFLBILINDEX();
        // The check runs first and the notices are shown after it. Together they may produce one
        // box only, so the table that was made without trouble must not be mentioned.
        showStartupNotices(nullptr, platform::fs::windowsPath(dir_));
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Die Tabelle der Flächenbilanzen \"") +
                                             platform::fs::windowsPath(dir_) + u'\\' + QString::fromLatin1(c.file) +
                                             QStringLiteral("\" kann nicht geöffnet werden:\r\n")))
            << boxes[0].text.toStdString();
        // Section 1 is the line after the first line break. Its wording is left open; more than
        // five characters merely show that a reason is there.
        EXPECT_GT(boxes[0].text.section(QStringLiteral("\r\n"), 1, 1).size(), 5) << "the reason follows";
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Korvalin Marovelion 5"));
        QFile kept(damaged);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared byte by byte, since a repaired or partly rewritten file would still exist under
        // its name.
        EXPECT_EQ(kept.readAll(), c.bytes);
        EXPECT_TRUE(QFile::exists(dir_ + u'/' + QString::fromLatin1(c.other)));
    }
}

TEST_F(SchemaTables, AMissingIndexIsRebuiltAndTheRowsStay) {
    {
        dbFlBilDef elements;
        ASSERT_TRUE(elements.Used());
        // Schema 12 lies between the two rows of schema 2, and the level 2 row comes before the
        // level 1 row. Record order thus gives a different answer from the index order checked
        // below.
        const struct {
            int schema;
            int level;
            const char* name;
            const char* code;
            const char* parent;
        } rows[] = {{2, 2, "Wohnen", "01000", "SUMME"}, {12, 1, "Summe", "", "ROOT"}, {2, 1, "Summe", "", "ROOT"}};
        for (const auto& r : rows) {
            ASSERT_TRUE(elements.Append());
            ASSERT_TRUE(elements.FieldPut("BIL_NR", Value(r.schema)));
            ASSERT_TRUE(elements.FieldPut("EBENE", Value(r.level)));
            ASSERT_TRUE(elements.FieldPut("NAME", Value(QString::fromLatin1(r.name))));
            ASSERT_TRUE(elements.FieldPut("CODE_NR", Value(QString::fromLatin1(r.code))));
            ASSERT_TRUE(elements.FieldPut("PARENTNAME", Value(QString::fromLatin1(r.parent))));
            ASSERT_TRUE(elements.SaveRecord());
        }
    }
    // Possible because the block above has closed the table; the rows are now in the DBF alone and
    // the tags must come from them.
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/FLBILDEF.CDX")));
    CHKFLBILINDEX();
    dbFlBilDef elements;
    ASSERT_EQ(elements.RecCount(), 3u);
    // The schema number's three characters come first: schema 2 is not found by schema 12.
    ASSERT_TRUE(elements.SetOrder(QStringLiteral("EBENE")));
    // A seek of the prefix alone: schemaKey(2) is two blanks and "2", while schema 12 has one
    // blank and "12". It stops at the lowest level of schema 2, the row appended last.
    ASSERT_TRUE(elements.Seek(Value(schemaKey(2))));
    EXPECT_EQ(elements.FieldGetTrim("EBENE"), QStringLiteral("1")) << "the root comes first";
    EXPECT_EQ(elements.FieldGet("BIL_NR").numberValue(), 2);
    ASSERT_TRUE(elements.SetOrder(QStringLiteral("CODE")));
    // "01000" is padded with five blanks to the ten characters of the code part; without them the
    // parent name would stand at the wrong place in the key.
    EXPECT_TRUE(elements.Seek(Value(schemaKey(2) + QStringLiteral("01000     SUMME"))));
    ASSERT_TRUE(elements.SetOrder(QStringLiteral("NAME")));
    // The row holds "Summe"; the key is upper-cased, so the caller has to seek the name in upper
    // case.
    EXPECT_TRUE(elements.Seek(Value(schemaKey(12) + QStringLiteral("SUMME"))));
    EXPECT_EQ(schemaKey(7), QStringLiteral("  7"));
}

}  // namespace
