// Export and import of project register rows: what the export writes, the import reads back,
// with new numbers and the question for a name already held; a refused import leaves the
// register as it was.
#include "app/projects/project_transfer.h"

#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_table.h"
#include "app/projects/register_test_support.h"
#include "platform/fs/path_map.h"
#include "platform/testing/fuzz_seed.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

using namespace marovelion;
using platform::xbase::Value;

namespace {

// Checks the export and import of register rows on real files in directories of its own. Most
// tests follow one path: add() fills the register, an export writes a copy, remove() frees some
// names, an import reads the copy back, and rows() shows what the register then holds. Two tests
// drive readProjectImport() or appendProjectImport() separately instead. A register handle used
// for an import is closed before rows() opens its own. The parameterised classes further down
// reuse this set-up for tables of cases.
class ProjectTransfer : public ::testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so the tests can rely on a
    // register that exists and on a fresh output directory.
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        // Rows marked as deleted have to be passed over: after remove() the tests expect rows() to
        // show the remaining projects only.
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        outDir = testing_env::freshDir(QStringLiteral("export"));
        // The separator is part of the string, so a file name can be appended directly.
        windowsOut = platform::fs::windowsPath(outDir) + QStringLiteral("\\");
    }
    // Each call draws a fresh number from the counter, which lets the tests compare numbers of
    // earlier and later rows. The ASSERT leaves only this helper when it fails; the calling test
    // goes on.
    void add(const QString& name, const QString& info, const QString& dir) {
        ASSERT_TRUE(marovelion::testing::addProject(static_cast<int>(nextProjectNumber().valueOr(0)), name, info, dir));
    }
    void remove(const QString& name) { ASSERT_TRUE(marovelion::testing::deleteProject(name)); }
    // name -> {number, memo} of every visible project.
    struct Row {
        QString name;
        // Kept as the double that numberValue() delivers; the tests only compare it as equal,
        // unequal or greater.
        double number;
        // Read untrimmed, unlike name and dir, so that a memo with line breaks is compared
        // character for character.
        QString info;
        QString dir;
    };
    // Reads through a handle of its own and returns copies, so the result is a snapshot that later
    // adds and removes don't change. The vector is empty when GoTop() fails as well as when there
    // is no visible row.
    static std::vector<Row> rows() {
        std::vector<Row> out;
        PM_DB table;
        for (bool ok = table.GoTop(); ok && !table.EoF(); ok = table.Skip(1))
            out.push_back(
                {table.FieldGetTrim(QStringLiteral("P_NAME")), table.FieldGet(QStringLiteral("P_NR")).numberValue(),
                 table.FieldGet(QStringLiteral("INFO")).textValue(), table.FieldGetTrim(QStringLiteral("Z_PFAD"))});
        return out;
    }
    // Gives the first row whose name matches exactly, upper and lower case included, or nullptr.
    // The pointer leads into `all`, so it must not be used after that vector is gone.
    static const Row* find(const std::vector<Row>& all, const QString& name) {
        for (const Row& r : all)
            if (r.name == name) return &r;
        return nullptr;
    }
    // Hidden files are listed too, so a leftover temporary file would show up. Sorting by name
    // lets the result be compared with a fixed list.
    static QStringList filesIn(const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    marovelion::testing::DataDirFixture data;
    // The same directory as windowsOut, in the form QFile and QDir take; the tests use it to look
    // at, plant or delete files.
    QString outDir;
    // The Windows form, handed to the export and import routines.
    QString windowsOut;
};

}  // namespace

// Of the two archived projects one is removed before the import and one stays, so a single import
// covers a free name, which comes back, and a held one, which is asked about and skipped.
TEST_F(ProjectTransfer, TheZipExportIsReadBackWithItsMemoAndANewNumber) {
    add(QStringLiteral("Nordhang"), QStringLiteral("Bebauungsplan Nordhang\r\nzweite Zeile"),
        QStringLiteral("Z:\\PLAN\\NORD"));
    add(QStringLiteral("Südufer"), QStringLiteral("Uferweg"), QStringLiteral("Z:\\PLAN\\SUED"));
    // The temporary vector lives until the end of this statement, so copying the number out of it
    // is fine; keeping the pointer would not be.
    const double oldNumber = find(rows(), QStringLiteral("Nordhang"))->number;

    const QString archive = windowsOut + QStringLiteral("KV_PROJEKTE.PED");
    ASSERT_TRUE(exportRegisterArchive(data.windowsDataDir(), archive));
    // An archive is a single file with the memo inside, whereas a table copy leaves two files.
    EXPECT_EQ(filesIn(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});
    EXPECT_TRUE(testing_env::keepFuzzSeed(outDir + QStringLiteral("/KV_PROJEKTE.PED"), QStringLiteral("ped_archive")));
    remove(QStringLiteral("Nordhang"));
    ASSERT_EQ(find(rows(), QStringLiteral("Nordhang")), nullptr);

    int asked = 0;
    PM_DB reg;
    // The expectation on the name runs only if the question is asked at all; the counter checked
    // below makes sure that it was asked exactly once.
    const ImportResult imported = importProjects(reg, archive, [&](const QString& n, const QString&, const QString&) {
        ++asked;
        EXPECT_EQ(n, QStringLiteral("Südufer"));
        return false;
    });
    reg.Close();
    // A skipped row doesn't make the import fail: ok() looks at the refusal alone.
    ASSERT_TRUE(imported.ok()) << imported.message.toStdString();
    EXPECT_EQ(imported.outcome.imported, 1);
    EXPECT_EQ(imported.outcome.skipped, 1);
    EXPECT_EQ(asked, 1);
    const auto after = rows();
    ASSERT_EQ(after.size(), 2u);
    const Row* back = find(after, QStringLiteral("Nordhang"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->info, QStringLiteral("Bebauungsplan Nordhang\r\nzweite Zeile"));
    EXPECT_EQ(back->dir, QStringLiteral("Z:\\PLAN\\NORD"));
    // Greater, not merely different: the number the deleted row had is not given out again.
    EXPECT_GT(back->number, oldNumber);
    EXPECT_NE(back->number, find(after, QStringLiteral("Südufer"))->number);
    // The unpacked copy was the import's own: nothing stays beside the archive or in the data directory.
    EXPECT_EQ(filesIn(outDir), QStringList{QStringLiteral("KV_PROJEKTE.PED")});
}

// The same one-row copy is imported twice, first with No and then with Yes as the answer.
TEST_F(ProjectTransfer, ATableCopyOfTheMarkedProjectAsksForAHeldNameAndYesAddsItWithTheDateSuffix) {
    add(QStringLiteral("Nordhang"), QStringLiteral("Notiz"), QStringLiteral("Z:\\PLAN\\NORD"));
    add(QStringLiteral("Westpark"), QStringLiteral("anderes"), QStringLiteral("Z:\\PLAN\\WEST"));
    const QString copy = windowsOut + QStringLiteral("EIN.PED");
    {
        PM_DB reg;
        // Makes Nordhang the current record, which is the one row an export with currentOnly set
        // writes.
        ASSERT_TRUE(findProject(reg, QStringLiteral("Nordhang")));
        ASSERT_TRUE(exportTableCopy(reg, copy, true));
        // The marked project stays marked.
        EXPECT_EQ(reg.FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("Nordhang"));
    }
    EXPECT_EQ(filesIn(outDir), (QStringList{QStringLiteral("EIN.FPT"), QStringLiteral("EIN.PED")}));

    const struct {
        bool yes;
        // Visible rows after this pass; the values build on each other, as the register isn't
        // reset in between.
        std::size_t count;
    } cases[] = {{false, 2}, {true, 3}};
    // The order matters: No leaves the two rows, Yes then adds the third. The other way round, the
    // No pass would find three rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes);
        QStringList questions;
        PM_DB reg;
        const ImportResult r = importProjects(reg, copy, [&](const QString& n, const QString& held, const QString& in) {
            // Joins the name, the directory of the held project and the directory of the import
            // row. The two directories are equal here because the copy was made from the very row
            // that holds the name.
            questions << n + u'|' + held + u'|' + in;
            return c.yes;
        });
        reg.Close();
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(questions, QStringList{QStringLiteral("Nordhang|Z:\\PLAN\\NORD|Z:\\PLAN\\NORD")});
        EXPECT_EQ(rows().size(), c.count);
    }
    const auto all = rows();
    // In Qt's date format MM is the month; mm would give minutes.
    const QString suffixed =
        QStringLiteral("Nordhang (") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + u')';
    const Row* added = find(all, suffixed);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->info, QStringLiteral("Notiz"));
    // Westpark was added last and so holds the highest number before the import; anything above it
    // must have been drawn anew.
    EXPECT_GT(added->number, find(all, QStringLiteral("Westpark"))->number);
}

// Covers the copy of more than the current record, with both names free again by the time it is
// read.
TEST_F(ProjectTransfer, AllRowsAsATableCopyAreReadBackOnAnEmptyRegister) {
    add(QStringLiteral("Nordhang"), QStringLiteral("eins"), QStringLiteral("Z:\\A"));
    add(QStringLiteral("Westpark"), QStringLiteral("zwei"), QStringLiteral("Z:\\B"));
    const QString copy = windowsOut + QStringLiteral("ALLE.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false));
    }
    EXPECT_TRUE(testing_env::keepFuzzSeed(outDir + QStringLiteral("/ALLE.PED"), QStringLiteral("ped_table_copy")));
    remove(QStringLiteral("Nordhang"));
    remove(QStringLiteral("Westpark"));
    PM_DB reg;
    // The empty function is enough because the removals above freed both names, so no question is
    // due.
    const ImportResult r = importProjects(reg, copy, {});
    reg.Close();
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.outcome.imported, 2);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(find(all, QStringLiteral("Westpark"))->info, QStringLiteral("zwei"));
}

// Three files fail for different reasons: a table copy without its memo, a cut-off archive and
// plain text. The register is emptied first, so a single row getting through would be seen.
TEST_F(ProjectTransfer, ARefusedImportLeavesTheRegisterAsItWas) {
    add(QStringLiteral("Nordhang"), QStringLiteral("eins"), QStringLiteral("Z:\\A"));
    const QString copy = windowsOut + QStringLiteral("OHNE.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false));
    }
    remove(QStringLiteral("Nordhang"));
    ASSERT_TRUE(QFile::remove(outDir + QStringLiteral("/OHNE.FPT")));
    // The first four bytes are the ZIP signature, so the file counts as an archive in spite of its
    // extension, but nothing readable follows. The length is 4 + 1 + 13 = 18 bytes. The blank
    // after \x04 also ends the hex escape, which would otherwise take in the letters "ab".
    ASSERT_TRUE(
        testing_env::writeFile(outDir + QStringLiteral("/KAPUTT.PED"), QByteArray("PK\x03\x04 abgeschnitten", 18)));

    // Not a dBASE table at all, though its memo lies beside it.
    ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/TEXT.PED"), QByteArray("kein dBASE, nur Text\n")));
    // With a memo present, even an empty one, the expected refusal is Other and not MissingMemo.
    ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/TEXT.FPT"), QByteArray()));

    const struct {
        QString file;
        ImportRefusal why;
        // Compared in full, path included: the archive's text names the file in the form of
        // outDir, the other two in the Windows form.
        QString message;
    } cases[] = {
        {windowsOut + QStringLiteral("TEXT.PED"), ImportRefusal::Other,
         QStringLiteral("Die Datei %1 ist keine Tabelle mit Projektinformationen.")
             .arg(windowsOut + QStringLiteral("TEXT.PED"))},
        {copy, ImportRefusal::MissingMemo,
         QStringLiteral("Ich kann die Daten nicht importieren!\r\nDie Datei ") + windowsOut +
             QStringLiteral("OHNE.FPT\r\nist nicht vorhanden. Bitte beachten Sie, dass beim Export der Daten auch "
                            "diese Datei mitgeliefert wird!")},
        {windowsOut + QStringLiteral("KAPUTT.PED"), ImportRefusal::Other,
         QStringLiteral("Die Datei %1 ist kein lesbares Projektarchiv oder sie ist beschädigt.")
             .arg(outDir + QStringLiteral("/KAPUTT.PED"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        PM_DB reg;
        // Answers Yes to anything, so that a result of no imported rows can only come from the
        // refusal and not from a No.
        const ImportResult r =
            importProjects(reg, c.file, [](const QString&, const QString&, const QString&) { return true; });
        reg.Close();
        EXPECT_EQ(r.refusal, c.why);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.outcome.imported, 0);
        EXPECT_TRUE(rows().empty());
    }
}

// Rows of one import file that share a name are asked about like a name the register holds,
// and a suffixed name is checked again: no two projects of an import share a name.
struct SharedNameCase {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits.
    const char* name;
    // The names in the order in which they are added to the register and exported; the order
    // decides which row keeps the plain name.
    std::vector<const char*> inFile;
    std::vector<const char*> inRegister;  // "%d" stands for today's date
    // How often the user is asked, each time answering Yes.
    int questions;
    std::vector<const char*> after;  // the register's names afterwards, sorted
};

// googletest finds this through the type's namespace and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const SharedNameCase& c, std::ostream* os) { *os << c.name; }

class ProjectTransferSharedNames : public ProjectTransfer, public ::testing::WithParamInterface<SharedNameCase> {};

// The register itself serves to build the import file: the names are added, exported and removed,
// and only then do the names of inRegister go in.
TEST_P(ProjectTransferSharedNames, EveryRowOfAHeldNameIsAskedAboutAndGetsAFreeName) {
    const SharedNameCase& c = GetParam();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Puts today's date in at run time, as the case table is written with fixed literals.
    const auto named = [&](const char* n) { return QString::fromUtf8(n).replace(QStringLiteral("%d"), today); };
    for (const char* n : c.inFile) add(named(n), QString(), QStringLiteral("Z:\\IMPORT"));
    const QString copy = windowsOut + QStringLiteral("ALLE.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false));
    }
    // Walks over a snapshot, so deleting on the way doesn't disturb the loop. A name that occurs
    // twice is removed twice, one row per call.
    for (const Row& r : rows()) remove(r.name);
    ASSERT_TRUE(rows().empty());
    for (const char* n : c.inRegister) add(named(n), QString(), QStringLiteral("Z:\\HIER"));

    int asked = 0;
    PM_DB reg;
    const ImportResult r = importProjects(reg, copy, [&](const QString&, const QString&, const QString&) {
        ++asked;
        return true;
    });
    reg.Close();
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(asked, c.questions);
    QStringList names;
    for (const Row& row : rows()) names << row.name;
    // Both lists are sorted in the same way, so the order of the rows in the register plays no
    // part.
    names.sort();
    QStringList expected;
    for (const char* n : c.after) expected << named(n);
    expected.sort();
    EXPECT_EQ(names, expected);
}

// With three rows "Weiher", the first is free, the second is asked about and gets the date suffix,
// and the third is asked about, finds the suffixed name taken too and gets ", 2" behind the date:
// two questions, three names. When the register already holds both the plain and the suffixed
// name, there is still one question, since the number is put in without asking again. Names that
// differ only in case count as the same, yet each row keeps its own spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectTransferSharedNames,
    ::testing::Values(
        SharedNameCase{"TwoRowsOfOneName", {"Weiher", "Weiher"}, {}, 1, {"Weiher", "Weiher (%d)"}},
        SharedNameCase{"TwoRowsInOtherCase", {"Weiher", "WEIHER"}, {}, 1, {"Weiher", "WEIHER (%d)"}},
        SharedNameCase{
            "ThreeRowsOfOneName", {"Weiher", "Weiher", "Weiher"}, {}, 2, {"Weiher", "Weiher (%d)", "Weiher (%d, 2)"}},
        SharedNameCase{"TheSuffixedNameIsHeldToo",
                       {"Weiher"},
                       {"Weiher", "Weiher (%d)"},
                       1,
                       {"Weiher", "Weiher (%d)", "Weiher (%d, 2)"}},
        SharedNameCase{"SharpS", {"Straße", "STRAßE"}, {}, 1, {"Straße", "STRAßE (%d)"}},
        SharedNameCase{"DistinctNamesAreNotAsked", {"Weiher", "Teich"}, {}, 0, {"Teich", "Weiher"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table copy writes "<f>.FPT" beside "<f>.PED": an existing file of either name is
// replaced only when the caller says the user agreed.
struct ReplaceCase {
    const char* name;
    // Whether EIN.PED exists before the export.
    bool tableThere;
    // Whether EIN.FPT exists before the export.
    bool memoThere;
    bool replace;
    // The expected outcome: the export succeeds and both files are new. Otherwise it is refused
    // and the files that were there keep their content.
    bool written;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ProjectTransferReplace : public ProjectTransfer, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ProjectTransferReplace, AnExistingTableOrMemoIsReplacedOnlyWhenAgreed) {
    const ReplaceCase& c = GetParam();
    add(QStringLiteral("Nordhang"), QStringLiteral("Notiz"), QStringLiteral("Z:\\PLAN\\NORD"));
    // Serves as a marker: a file that still holds exactly these bytes has not been written to.
    const QByteArray foreign("das Memo einer anderen Tabelle");
    if (c.tableThere) ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EIN.PED"), foreign));
    if (c.memoThere) ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EIN.FPT"), foreign));
    PM_DB reg;
    const platform::Status s = exportTableCopy(reg, windowsOut + QStringLiteral("EIN.PED"), false, {}, c.replace);
    EXPECT_EQ(s.ok(), c.written) << s.message().toStdString();
    // A file that can't be opened reads as empty, so a match with the marker also proves that the
    // file is still there.
    const auto content = [&](const char* file) {
        QFile f(outDir + u'/' + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    if (c.written) {
        EXPECT_NE(content("EIN.FPT"), foreign);
        EXPECT_NE(content("EIN.PED"), foreign);
    } else {
        // Ties the refusal to the existing file, so that an export failing for some other reason
        // doesn't pass.
        EXPECT_TRUE(s.message().contains(QStringLiteral("bereits vorhanden"))) << s.message().toStdString();
        if (c.memoThere) EXPECT_EQ(content("EIN.FPT"), foreign);
        if (c.tableThere) EXPECT_EQ(content("EIN.PED"), foreign);
        // No temporary file stays behind.
        for (const QString& f : filesIn(outDir)) EXPECT_FALSE(f.startsWith(u'~')) << f.toStdString();
    }
}

// One existing file of the pair is enough for a refusal: in AForeignMemoStays the table's name is
// free, but the memo's is not. With replace set, the export goes through whether both files exist
// or the memo alone.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectTransferReplace,
                         ::testing::Values(ReplaceCase{"NothingThere", false, false, false, true},
                                           ReplaceCase{"AForeignMemoStays", false, true, false, false},
                                           ReplaceCase{"ATableStays", true, false, false, false},
                                           ReplaceCase{"AgreedReplacesBoth", true, true, true, true},
                                           ReplaceCase{"AgreedReplacesTheMemo", false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An export never writes over a live table's file: the register's memo when the data directory
// is chosen, a file of a project's directory, or the memo of a table beside the target, even
// when the user agreed to replace what is there.
TEST_F(ProjectTransfer, AnExportNeverWritesOverTheFilesOfTheLiveTables) {
    const QString projectDir = testing_env::freshDir(QStringLiteral("Nordhang"));
    const QString windowsProject = platform::fs::windowsPath(projectDir);
    // The directory has to stand in the register, because that is where the export check learns
    // which directories belong to projects.
    add(QStringLiteral("Nordhang"), QStringLiteral("Notiz"), windowsProject);
    const QByteArray foreign("eine Tabelle des Projekts");
    ASSERT_TRUE(testing_env::writeFile(projectDir + QStringLiteral("/FLAECHE.DBF"), foreign));
    ASSERT_TRUE(testing_env::writeFile(projectDir + QStringLiteral("/FLAECHE.FPT"), foreign));
    // A memo with no table of its name: it is protected by lying in a project's directory, not by
    // a table beside it.
    ASSERT_TRUE(testing_env::writeFile(projectDir + QStringLiteral("/NOTIZEN.FPT"), foreign));
    // No project points to outDir, so this pair is protected only because the memo belongs to the
    // table next to it.
    ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/FREMD.DBF"), foreign));
    ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/FREMD.FPT"), foreign));
    const auto content = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Taken after add(), which changes the register; bytes read earlier would not match at the
    // end.
    const QByteArray registerMemo = content(data.dataDir() + QStringLiteral("/PROJEKTE.FPT"));
    const QByteArray registerTable = content(data.dataDir() + QStringLiteral("/PROJEKTE.DBF"));
    // content() gives empty bytes for a file it can't open, and then the later comparison of the
    // memo would hold without proving anything.
    ASSERT_FALSE(registerMemo.isEmpty());
    struct Case {
        QString target;
        QString kept;  // the live file the export must leave as it is
        QByteArray was;
        // A piece of the expected message, which tells which of the rules refused the target.
        const char* reason;
    };
    // What is at stake is the memo, not the named target: PROJEKTE.PED in the data directory would
    // bring PROJEKTE.FPT with it, the register's own memo. windowsDataDir() already ends in a
    // separator; windowsProject doesn't, hence the added backslash.
    const Case cases[] = {
        {data.windowsDataDir() + QStringLiteral("PROJEKTE.PED"), data.dataDir() + QStringLiteral("/PROJEKTE.FPT"),
         registerMemo, "des Datenverzeichnisses"},
        {windowsProject + QStringLiteral("\\NOTIZEN.PED"), projectDir + QStringLiteral("/NOTIZEN.FPT"), foreign,
         "eines Projekts"},
        {windowsProject + QStringLiteral("\\FLAECHE.PED"), projectDir + QStringLiteral("/FLAECHE.FPT"), foreign,
         "eines Projekts"},
        {windowsOut + QStringLiteral("FREMD.PED"), outDir + QStringLiteral("/FREMD.FPT"), foreign, "zu einer Tabelle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        for (const bool currentOnly : {false, true}) {
            PM_DB reg;
            ASSERT_TRUE(findProject(reg, QStringLiteral("Nordhang")));
            // With replace set, the rule for existing files can't be what refuses the export; only
            // the protection of live tables is left.
            const platform::Status s = exportTableCopy(reg, c.target, currentOnly, {}, true);
            EXPECT_FALSE(s.ok());
            EXPECT_TRUE(s.message().contains(QString::fromUtf8(c.reason))) << s.message().toStdString();
            EXPECT_EQ(content(c.kept), c.was);
        }
    }
    // The archive, named as a table of the data directory.
    const platform::Status s = exportRegisterArchive(data.windowsDataDir(), data.windowsDataDir() + "PROJEKTE.DBF");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(content(data.dataDir() + QStringLiteral("/PROJEKTE.DBF")), registerTable);
    EXPECT_EQ(content(data.dataDir() + QStringLiteral("/PROJEKTE.FPT")), registerMemo);
    // Elsewhere the export goes on as before.
    PM_DB reg;
    // The FREMD pair lies in this same directory, so the protection goes by file name here and
    // doesn't bar the directory as a whole.
    EXPECT_TRUE(exportTableCopy(reg, windowsOut + QStringLiteral("FREI.PED"), false, {}, false).ok());
}

// The import's second half on its own: rows read and answered before are appended, and a row
// the register refuses takes back every row this import appended before it.
TEST_F(ProjectTransfer, TheAppendOfAnImportTakesBackItsRowsWhenTheRegisterRefusesOne) {
    add(QStringLiteral("Nordhang"), QStringLiteral("eins"), QStringLiteral("Z:\\A"));
    // Built by hand, so that the append is tested without a file or a reading step before it.
    ImportPlan plan;
    plan.fields = {QStringLiteral("P_NAME"), QStringLiteral("INFO"), QStringLiteral("Z_PFAD")};
    // The last name is the one the register refuses, so two rows have been appended by the time
    // the import fails. The rows differ only in the name and the memo text made from it. Each gets
    // the same text as name and base, and suffixAgreed stays false.
    for (const QString& name : {QStringLiteral("Südhang"), QStringLiteral("Westhang"), QStringLiteral("Łódź")})
        plan.rows.push_back({{{QStringLiteral("P_NAME"), Value(name)},
                              {QStringLiteral("INFO"), Value(QStringLiteral("Notiz ") + name)},
                              {QStringLiteral("Z_PFAD"), Value(QStringLiteral("Z:\\B"))}},
                             name,
                             name});
    PM_DB reg;
    const ImportResult refused = appendProjectImport(reg, plan, {});
    EXPECT_EQ(refused.refusal, ImportRefusal::Other);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Die Projektinformationen konnten nicht importiert werden.")))
        << refused.message.toStdString();
    // The count is that of rows that stay: the two appended and taken back again are not reported.
    EXPECT_EQ(refused.outcome.imported, 0);
    reg.Close();
    std::vector<Row> after = rows();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, QStringLiteral("Nordhang"));

    // Without the refused row the same plan goes in whole, each row with a number of its own.
    plan.rows.pop_back();
    PM_DB again;
    // Südhang and Westhang are free only because the failed attempt took them back; otherwise each
    // would count as held.
    const ImportResult done = appendProjectImport(again, plan, {});
    ASSERT_TRUE(done.ok()) << done.message.toStdString();
    EXPECT_EQ(done.outcome.imported, 2);
    again.Close();
    after = rows();
    ASSERT_EQ(after.size(), 3u);
    const Row* sued = find(after, QStringLiteral("Südhang"));
    const Row* west = find(after, QStringLiteral("Westhang"));
    ASSERT_TRUE(sued && west);
    EXPECT_EQ(sued->info, QStringLiteral("Notiz Südhang"));
    EXPECT_EQ(sued->dir, QStringLiteral("Z:\\B"));
    EXPECT_NE(sued->number, west->number);
    EXPECT_NE(sued->number, find(after, QStringLiteral("Nordhang"))->number);
}

// The import's first half on its own: it reads the rows and asks its questions, and the
// register stays as it was until the rows are appended.
TEST_F(ProjectTransfer, ReadingAnImportAsksItsQuestionsAndLeavesTheRegisterAsItWas) {
    // After the export one of the two projects is removed, so the copy holds one held name, which
    // is asked about, and one free name, which goes into the plan.
    add(QStringLiteral("Nordhang"), QStringLiteral("eins"), QStringLiteral("Z:\\A"));
    add(QStringLiteral("Südhang"), QStringLiteral("zwei"), QStringLiteral("Z:\\B"));
    const QString copy = windowsOut + QStringLiteral("BEIDE.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false));
    }
    remove(QStringLiteral("Südhang"));
    QStringList asked;
    ImportPlan plan;
    PM_DB reg;
    const ImportResult read = readProjectImport(
        reg, copy,
        [&asked](const QString& name, const QString&, const QString&) {
            asked << name;
            return false;
        },
        {}, &plan);
    reg.Close();
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Nordhang")});
    EXPECT_EQ(plan.skipped, 1);
    // The skipped row is counted both in the plan and in the result of the reading.
    EXPECT_EQ(read.outcome.skipped, 1);
    ASSERT_EQ(plan.rows.size(), 1u);
    // The planned name is compared trimmed; ImportRow keeps the trimmed form separately in base.
    EXPECT_EQ(plan.rows[0].name.trimmed(), QStringLiteral("Südhang"));
    // The values are keyed by upper-case field name; at() throws if the field was not read.
    EXPECT_EQ(plan.rows[0].values.at(QStringLiteral("INFO")).textValue(), QStringLiteral("zwei"));
    const std::vector<Row> after = rows();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, QStringLiteral("Nordhang"));
}

// The wizard's rules hold for an imported name too: a row whose name no directory can be named
// after, or whose date suffix makes it too long, is skipped and named with its reason, and the
// other rows of the file are imported.
TEST_F(ProjectTransfer, ARowWhoseNameCannotBeAProjectNameIsSkippedAndNamedAndTheOthersCome) {
    // Long enough to fit alone but not with the suffix: " (dd.mm.yyyy)" has 13 characters, and 195
    // + 13 = 208 is more than 200.
    const QString longName = QString(195, u'L');  // P_NAME holds 200
    const struct {
        const char* what;
        QString name;
        bool held;  // the register holds it, so the yes to the question adds the date suffix
        const char* reason;
    } cases[] = {
        {"a separator", QStringLiteral("B-Plan 12/3"), false, "kann kein Verzeichnisname sein"},
        {"too long with the suffix", longName, true, "ist länger als"},
    };
    const QStringList others{QStringLiteral("Neubaugebiet Ost"), QStringLiteral("Ortsmitte")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The name in question goes between the two others, so the import has to carry on after
        // skipping a row.
        for (const QString& n : {others[0], c.name, others[1]})
            add(n, QStringLiteral("Notiz"), QStringLiteral("Z:\\PLAN"));
        const QString copy = windowsOut + QStringLiteral("NAME.PED");
        // Both cases use the same file name, and an export without replace refuses an existing
        // pair. In the first case there is nothing to delete, and the result is ignored.
        QFile::remove(outDir + QStringLiteral("/NAME.PED"));
        QFile::remove(outDir + QStringLiteral("/NAME.FPT"));
        {
            PM_DB reg;
            ASSERT_TRUE(exportTableCopy(reg, copy, false).ok());
        }
        for (const QString& n : others) remove(n);
        // A held name stays in the register, so the import asks, gets a Yes and arrives at the
        // name that is too long.
        if (!c.held) remove(c.name);
        PM_DB reg;
        const ImportResult r =
            importProjects(reg, copy, [](const QString&, const QString&, const QString&) { return true; });
        reg.Close();
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.outcome.imported, 2);
        EXPECT_EQ(r.outcome.skipped, 1);
        // A refused row is counted in skipped as well, so the two figures overlap and must not be
        // added up.
        ASSERT_EQ(r.outcome.refused.size(), 1);
        EXPECT_TRUE(r.outcome.refused[0].contains(c.name)) << r.outcome.refused[0].toStdString();
        EXPECT_TRUE(r.outcome.refused[0].contains(QString::fromUtf8(c.reason))) << r.outcome.refused[0].toStdString();
        const QString told = refusedNamesText(r.outcome);
        EXPECT_TRUE(told.startsWith(QStringLiteral("Diese Projekte habe ich nicht importiert"))) << told.toStdString();
        EXPECT_TRUE(told.contains(c.name)) << told.toStdString();
        const auto after = rows();
        // The two good rows, plus the project that held the long name from the start in the second
        // case.
        EXPECT_EQ(after.size(), c.held ? 3u : 2u);
        for (const QString& n : others) EXPECT_NE(find(after, n), nullptr) << n.toStdString();
        EXPECT_EQ(find(after, c.name) != nullptr, c.held);
        // Leaves the register empty for the next case, whose counts start from zero.
        for (const QString& n : others) remove(n);
        if (c.held) remove(c.name);
    }
}

// A name another workstation took after the rows were read gets, at the append, the question a
// name held before gets: No skips the row, Yes imports it with the date suffix, and a suffix that
// makes the name too long skips the row and names it; the other rows come either way.
TEST_F(ProjectTransfer, ANameTakenAfterTheReadingIsAskedAboutAtTheAppend) {
    const QString longName = QString(195, u'L');  // P_NAME holds 200
    const QString suffix = QStringLiteral(" (") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + u')';
    const struct {
        const char* what;
        QString name;
        bool yes;
        QString stored;  // the row's name in the register afterwards; empty: not imported
        bool refused;
    } cases[] = {
        {"no", QStringLiteral("Westpark"), false, QString(), false},
        {"yes", QStringLiteral("Westpark"), true, QStringLiteral("Westpark") + suffix, false},
        {"yes, too long with the suffix", longName, true, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This row is never contested and has to be imported whatever becomes of the other one.
        add(QStringLiteral("Südhang"), QStringLiteral("eins"), QStringLiteral("Z:\\A"));
        add(c.name, QStringLiteral("zwei"), QStringLiteral("Z:\\IMPORT"));
        const QString copy = windowsOut + QStringLiteral("SPAET.PED");
        QFile::remove(outDir + QStringLiteral("/SPAET.PED"));
        QFile::remove(outDir + QStringLiteral("/SPAET.FPT"));
        {
            PM_DB reg;
            ASSERT_TRUE(exportTableCopy(reg, copy, false).ok());
        }
        // Both names are free during the reading, so no question comes up until the append.
        remove(QStringLiteral("Südhang"));
        remove(c.name);
        QStringList asked;
        // Used for the reading and the append alike; the list is checked in between, which shows
        // at which of the two the question came.
        const auto answer = [&](const QString& n, const QString& held, const QString& in) {
            asked << n + u'|' + held + u'|' + in;
            return c.yes;
        };
        ImportPlan plan;
        // Stays open from the reading to the append while add() writes the rival project, so the
        // append has to notice a row that came in after this handle was opened.
        PM_DB reg;
        ASSERT_TRUE(readProjectImport(reg, copy, answer, {}, &plan).ok());
        EXPECT_TRUE(asked.isEmpty());
        // Meanwhile another workstation makes a project of that name.
        add(c.name, QStringLiteral("drei"), QStringLiteral("Z:\\ANDERS"));
        const ImportResult r = appendProjectImport(reg, plan, answer);
        reg.Close();
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        // The directories differ on purpose: the first is that of the newly made project, the
        // second that of the import row, so a mix-up of the two would be seen.
        EXPECT_EQ(asked, QStringList{c.name + QStringLiteral("|Z:\\ANDERS|Z:\\IMPORT")});
        // Südhang always counts as one. No gives 1 imported and 1 skipped, Yes gives 2 and 0, and
        // Yes with the long name gives 1 and 1, as 195 + 13 characters exceed the field's 200.
        EXPECT_EQ(r.outcome.imported, c.stored.isEmpty() ? 1 : 2);
        EXPECT_EQ(r.outcome.skipped, c.stored.isEmpty() ? 1 : 0);
        EXPECT_EQ(r.outcome.refused.size(), c.refused ? 1 : 0);
        if (c.refused) EXPECT_TRUE(r.outcome.refused[0].contains(QStringLiteral("ist länger als")));
        const auto after = rows();
        EXPECT_EQ(after.size(), c.stored.isEmpty() ? 2u : 3u);
        EXPECT_NE(find(after, QStringLiteral("Südhang")), nullptr);
        ASSERT_NE(find(after, c.name), nullptr);
        // The project made meanwhile keeps its own memo; the import row doesn't overwrite it.
        EXPECT_EQ(find(after, c.name)->info, QStringLiteral("drei"));
        if (!c.stored.isEmpty()) {
            ASSERT_NE(find(after, c.stored), nullptr);
            EXPECT_EQ(find(after, c.stored)->info, QStringLiteral("zwei"));
        }
        remove(QStringLiteral("Südhang"));
        remove(c.name);
        if (!c.stored.isEmpty()) remove(c.stored);
    }
}

// The CAD program knows a project by its key (umlauts transliterated, blanks as "_", upper
// case): an imported name of another project's key, in the register or earlier in the same
// import, would give two projects it cannot tell apart. Such a row is skipped and named, as the
// wizard refuses that name; the others come.
TEST_F(ProjectTransfer, ARowWhoseNameTheCadProgramReadsAsAnotherProjectsIsSkippedAndNamed) {
    // The first name shares the key NEUBAUGEBIET_NORD with a project of the register, the second
    // shares OELMUEHLE with Ölmühle, and the fourth shares AM_BACH with the row before it. That
    // leaves "Am Bach" and "Westpark" to be imported.
    const QStringList incoming{QStringLiteral("Neubaugebiet_Nord"), QStringLiteral("Oelmuehle"),
                               QStringLiteral("Am Bach"), QStringLiteral("Am_Bach"), QStringLiteral("Westpark")};
    for (const QString& n : incoming) add(n, QStringLiteral("Notiz"), QStringLiteral("Z:\\PLAN"));
    const QString copy = windowsOut + QStringLiteral("KEY.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false).ok());
    }
    for (const QString& n : incoming) remove(n);
    // Added after the export, so these spellings are in the register but not in the import file.
    add(QStringLiteral("Neubaugebiet Nord"), QStringLiteral("hier"), QStringLiteral("Z:\\NORD"));
    add(QStringLiteral("Ölmühle"), QStringLiteral("hier"), QStringLiteral("Z:\\MUEHLE"));
    PM_DB reg;
    const ImportResult r =
        importProjects(reg, copy, [](const QString&, const QString&, const QString&) { return true; });
    reg.Close();
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.outcome.imported, 2);
    EXPECT_EQ(r.outcome.skipped, 3);
    ASSERT_EQ(r.outcome.refused.size(), 3) << r.outcome.refused.join(u'|').toStdString();
    // The marks > and < around the name make sure that the whole name is quoted in the reason, not
    // just found as part of a longer one.
    for (const QString& n : {incoming[0], incoming[1], incoming[3]})
        EXPECT_TRUE(r.outcome.refused.join(u'|').contains(u'>' + n + u'<')) << n.toStdString();
    const auto after = rows();
    // Two projects that were in the register and two imported ones.
    EXPECT_EQ(after.size(), 4u);
    for (const char* n : {"Neubaugebiet Nord", "Ölmühle", "Am Bach", "Westpark"})
        EXPECT_NE(find(after, QString::fromUtf8(n)), nullptr) << n;
    // The memo shows that the register's own project stayed, as the imported rows carry "Notiz".
    EXPECT_EQ(find(after, QStringLiteral("Neubaugebiet Nord"))->info, QStringLiteral("hier"));
}
