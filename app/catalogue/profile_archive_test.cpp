// The export files of object profiles through the manager window: ZIP archives that Python's
// zipfile reads and writes, "Format 2000i" table copies, and archives from elsewhere taken
// as outside input.
#include "app/catalogue/profile_archive.h"

#include "app/catalogue/object_profiles.h"
#include "app/catalogue/profile_test_support.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/testing/table_holder.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/fuzz_seed.h"
#include "platform/testing/test_env.h"
#include "platform/zip/zipfile_fixture.h"

#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace marovelion::profile_testing;
using namespace zip_testing;
using platform::gui::IDCANCEL;
using platform::gui::IDNO;
using platform::gui::IDYES;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// A missing or unreadable file comes back as an empty array, the same as an empty file. The export
// target test relies on this: a target that did not exist reads as empty before the export, so any
// archive written there counts as a change.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every record of a catalogue table as text, every field, sorted (a copy has no index yet).
QStringList catalogueRows(const QString& table) {
    MyServer t(table, true, true);
    QStringList rows;
    // The loop ends on a failed GoTop or Skip as well as at the end of the table, so a read that
    // breaks off gives a shorter list and no error. The round trip test therefore asserts a row
    // count before it compares lists.
    for (bool ok = t.GoTop(); ok && !t.EoF(); ok = t.Skip(1)) {
        QStringList cells;
        for (int i = 1; i <= t.FCount(); ++i) cells << t.FieldGet(i).textValue();
        rows << cells.join(u'|');
    }
    // Sorting makes two lists comparable whatever order the records are read in. Equal records
    // stay as separate rows, so a lost or doubled record still shows.
    rows.sort();
    return rows;
}

// Fixture of the tests here. withPlan() has to run first, because it makes the data and sets the
// exchange folder that out() and winOut() build on. exportProfile() and importFile() each open a
// manager window and a dialog script of their own, so nothing of a window's state passes from one
// call to the next; what passes on is in the files.
class ProfileArchives : public ProfileData {
protected:
    // The data directory with a profile "Plan" whose table is a copy of the built-in one, or of
    // its first `records` records only (0: all of them).
    void withPlan(std::uint32_t records = 0) {
        freshData();
        // The memo file goes with the table under the same base name. A failed assertion in this
        // loop is recorded and leaves this helper; the calling test itself runs on.
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QStringLiteral("KVNT0001") + ext));
        // Trimming comes before the profile is entered in the list and before any window opens,
        // since keepFirstRecords() needs the table to itself.
        if (records > 0) keepFirstRecords(path(QStringLiteral("KVNT0001.DBF")), records);
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0001"), QStringLiteral("Bebauungsplan"));
        // Each call gets a new exchange folder: "austausch1", then "austausch2" if a test calls
        // again, as the window closing test does for each of its cases. A file left by an earlier
        // case would otherwise bring up the replace question and change the number of boxes.
        outDir_ = testing_env::freshDir(QStringLiteral("austausch%1").arg(++round_));
    }
    // Leaves the first `records` records of a table and the memo texts they hold.
    static void keepFirstRecords(const QString& table, std::uint32_t records) {
        // Opened unshared because packing an xBase table rewrites its records in place and needs
        // exclusive use.
        platform::xbase::OpenOptions exclusive;
        exclusive.shared = false;
        auto opened = platform::xbase::Table::open(table, exclusive);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        platform::xbase::Table& t = *opened.value();
        const auto count = t.recCount();
        ASSERT_TRUE(count.ok());
        // The table must hold more records than are to be kept, so the trimming really removes
        // something. An equal count fails here too.
        ASSERT_GT(count.value(), records);
        // Deleting in an xBase table just marks a record, so the numbers stay put while the loop
        // runs. With `records` 3 it marks record 4 up to the last one, and pack() below then drops
        // them.
        for (std::uint32_t r = records + 1; r <= count.value(); ++r)
            ASSERT_TRUE(t.goTo(r).ok() && t.deleteRecord().ok()) << r;
        const platform::Status packed = t.pack();
        ASSERT_TRUE(packed.ok()) << packed.message().toStdString();
        // Closed with a check, because the tests afterwards read the file's raw bytes and compare
        // them with what the archive holds.
        ASSERT_TRUE(t.close().ok());
    }
    QString out(const QString& name) const { return outDir_ + QStringLiteral("/") + name; }
    // The same file as out(), written the way the user's dialog would return it. Use this form for
    // what goes into a window or is expected in its texts, and out() for direct file access and
    // for Python.
    QString winOut(const QString& name) const { return platform::fs::windowsPath(out(name)); }
    QString dateToday() const { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

    // Exports the selected profile to `file` in `format`; answers the message boxes shown.
    std::vector<platform::gui::ModalRequest> exportProfile(const QString& profile, const QString& file, int format,
                                                           QList<int> answers = {}) {
        // The answers are taken in the order they are pushed: the file dialog first, then one
        // button for each question. The closing report needs no queued answer, so callers that
        // expect no question leave `answers` empty.
        ModalScript script;
        script.push(ModalAnswer::file(file, format));
        for (int a : answers) script.pushButton(a);
        WDTAOBJEKTPROFIL w(nullptr);
        EXPECT_TRUE(w.selectProfile(profile));
        w.PBEXPORT();
        const auto saves = script.requests(ModalKind::SaveFile);
        // EXPECT and the `if` below stand in for ASSERT, which googletest allows in functions
        // returning void only. Without the `if`, saves[0] would be read from an empty list when no
        // dialog came up.
        EXPECT_FALSE(saves.empty());
        if (!saves.empty()) {
            EXPECT_EQ(saves[0].caption, QStringLiteral("Objekprofil exportieren"));
            // The suggested name may arrive as the dialog's text or as its initial path, and
            // either one is accepted. For the profile "Plan" it has to be "Plan.OED".
            EXPECT_EQ(saves[0].text.isEmpty() ? saves[0].initialPath : saves[0].text, profile + QStringLiteral(".OED"));
            // One filter for each export form. The chosen filter decides the form: 1 gives the ZIP
            // archive, 2 the table copy "Format 2000i".
            EXPECT_EQ(saves[0].filters.size(), 2u);
        }
        // File dialogs are left out, so the counts in the tests are of message boxes alone: a
        // second file dialog after "No" does not add to them.
        return script.requests(ModalKind::MessageBox);
    }
    // What the user was told by an import: the boxes in the order shown, and the status line,
    // copied out before the window goes.
    struct Imported {
        std::vector<platform::gui::ModalRequest> boxes;
        QString status;
    };
    Imported importFile(const QString& file) {
        ModalScript script;
        script.push(ModalAnswer::file(file));
        WDTAOBJEKTPROFIL w(nullptr);
        w.PBIMPORT();
        return {script.requests(ModalKind::MessageBox), w.StatusText()};
    }
    // Besides the profile tables this lists names starting with "~" or ".", hidden ones included,
    // so a leftover under such a name shows up when two lists are compared. The profile list's own
    // files are not covered, which is why the tests check profileCount() as well.
    QStringList tableFiles() const {
        return QDir(dir()).entryList({QStringLiteral("KVNT*"), QStringLiteral("~*"), QStringLiteral(".*")},
                                     QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Empty until withPlan() has run.
    QString outDir_;
    // Starts again at 0 in each test, as googletest builds a new fixture object for each one.
    int round_ = 0;
};

}  // namespace

// A profile of a few records: what the export wrote is also the archive fuzz target's seed, and
// a seed of the whole catalogue would raise that target's input length and slow every input down
// without reaching more of the reader.
TEST_F(ProfileArchives, TheZipExportHoldsTheProfilesTableUnderItsOwnNamesAndPythonReadsIt) {
    withPlan(3);
    const auto boxes = exportProfile(QStringLiteral("Plan"), winOut(QStringLiteral("Plan.OED")), 1);
    // A single box, the report. A replace question would make it two, so this also shows that the
    // target was free.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektprofil exportieren"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe das Objektprofil in die Datei ") + winOut("Plan.OED") +
                                 QStringLiteral(" exportiert."));
    // Reading with Python checks the archive by an implementation other than the one that wrote
    // it. The order is part of the check: table first, memo second, with the contents equal byte
    // for byte.
    const auto entries = pythonEntries(out(QStringLiteral("Plan.OED")));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].first, QStringLiteral("KVNT0001.DBF"));
    EXPECT_EQ(entries[1].first, QStringLiteral("KVNT0001.FPT"));
    EXPECT_EQ(entries[0].second, readFile(path(QStringLiteral("KVNT0001.DBF"))));
    EXPECT_EQ(entries[1].second, readFile(path(QStringLiteral("KVNT0001.FPT"))));
    EXPECT_TRUE(testing_env::keepFuzzSeed(out(QStringLiteral("Plan.OED")), QStringLiteral("oed_archive")));
    // Nothing is left beside the archive.
    EXPECT_EQ(QDir(outDir_).entryList(QDir::Files | QDir::Hidden), QStringList{"Plan.OED"});

    // An archive that could not be written is not reported as exported.
    const QString nowhere = winOut(QStringLiteral("fehlt")) + QStringLiteral("\\Plan.OED");
    // The folder "fehlt" was never created, so the export fails at the target and not in the
    // profile's table. The failure names the file in the form of out(), with forward slashes,
    // while the success report above repeats the Windows path that was chosen.
    const auto failed = exportProfile(QStringLiteral("Plan"), nowhere, 1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text, QStringLiteral("Das Profilarchiv ") + out(QStringLiteral("fehlt/Plan.OED")) +
                                  QStringLiteral(" konnte nicht geschrieben werden."));
}

TEST_F(ProfileArchives, AProfileExportedDeletedAndImportedComesBackWithItsRecords) {
    withPlan();
    // Taken now because the deletion below removes the table. The import is compared with this
    // list, not with a file.
    const QStringList rows = catalogueRows(QStringLiteral("KVNT0001"));
    // Guards the comparisons below: two empty lists would be equal too.
    ASSERT_GT(rows.size(), 10);
    exportProfile(QStringLiteral("Plan"), winOut(QStringLiteral("Plan.OED")), 1);
    {
        ModalScript script;
        script.pushButton(IDYES);
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
        w.PBLOESCHEN();
        // Both the list entry and the table must be gone before the import. Otherwise the old
        // profile could pass for the imported one.
        ASSERT_FALSE(profileRow(QStringLiteral("Plan")).has_value());
        ASSERT_FALSE(onDisk(QStringLiteral("KVNT0001.DBF")));
    }
    const Imported first = importFile(winOut(QStringLiteral("Plan.OED")));
    // No box, because the deletion has freed the name "Plan" and no clash has to be announced.
    EXPECT_TRUE(first.boxes.empty());
    const auto row = profileRow(QStringLiteral("Plan"));
    ASSERT_TRUE(row.has_value());
    // The archive carries just the table and its memo, not the entry in the profile list. The old
    // info text "Bebauungsplan" is therefore gone, and the import makes a new one from the file's
    // name and the day.
    EXPECT_EQ(row->info, QStringLiteral("Plan (importiert am ") + dateToday() + QStringLiteral(")"));
    // The import picks the table's base name itself, so the test takes it from the profile row and
    // does not expect a fixed one.
    EXPECT_EQ(first.status, row->datei + QStringLiteral(" wurde erzeugt!"));
    EXPECT_EQ(catalogueRows(row->datei), rows);

    // The same file again: a second profile under the clash rule, the first one untouched.
    const QByteArray firstTable = fileHash(row->datei + QStringLiteral(".DBF"));
    const Imported second = importFile(winOut(QStringLiteral("Plan.OED")));
    ASSERT_EQ(second.boxes.size(), 1u);
    EXPECT_EQ(second.boxes[0].text, QStringLiteral("Ein Objektprofil mit dem Namen Plan ist bereits vorhanden!\r\n"
                                                   "Ich ändere den Namen zu Plan1"));
    const auto again = profileRow(QStringLiteral("Plan1"));
    ASSERT_TRUE(again.has_value());
    // The info keeps the name taken from the file, "Plan", although the profile itself had to
    // become "Plan1".
    EXPECT_EQ(again->info, QStringLiteral("Plan (importiert am ") + dateToday() + QStringLiteral(")"));
    EXPECT_EQ(catalogueRows(again->datei), rows);
    EXPECT_EQ(fileHash(row->datei + QStringLiteral(".DBF")), firstTable);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(ProfileArchives, AnArchivePythonWroteImportsAndTheNameComesFromTheFile) {
    withPlan();
    // Lower case entry names, and KVNT0000 as their base: neither the case nor the base name in
    // the archive may matter to the import, which gives the table a name of its own.
    const Entries entries{{QStringLiteral("kvnt0000.dbf"), readFile(path(QStringLiteral("KVNT0000.DBF")))},
                          {QStringLiteral("kvnt0000.fpt"), readFile(path(QStringLiteral("KVNT0000.FPT")))}};
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {{"Fremd.OED", "Fremd"}, {"plan.oed", "plan.oed"}, {"A.OED.OED", "A"}};
    // "Fremd.OED" loses its ending and gives "Fremd". "plan.oed" keeps it, since the removal goes
    // by upper case, and so does not clash with the existing "Plan". "A.OED.OED" loses both
    // endings and gives "A".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        pythonZip(out(QString::fromUtf8(c.file)), entries);
        const Imported result = importFile(winOut(QString::fromUtf8(c.file)));
        EXPECT_TRUE(result.boxes.empty());
        const auto row = profileRow(QString::fromUtf8(c.name));
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(catalogueRows(row->datei), catalogueRows(QStringLiteral("KVNT0000")));
    }
}

// A file name longer than a profile name is not cut without a word: the import asks for the
// name, offering the file's name as far as it fits; a cancel imports nothing, a name too long
// is told and asked again.
TEST_F(ProfileArchives, AFileNameLongerThanAProfileNameIsAskedForAndNeverCut) {
    withPlan();
    const Entries entries{{QStringLiteral("kvnt0000.dbf"), readFile(path(QStringLiteral("KVNT0000.DBF")))},
                          {QStringLiteral("kvnt0000.fpt"), readFile(path(QStringLiteral("KVNT0000.FPT")))}};
    const QString longName = QStringLiteral("Bebauungsplan Nr. 117 Am alten Güterbahnhof Süd");  // 47
    // Keeps the test meaningful if the text above is edited: at 40 characters or fewer the import
    // would take the name without asking. Now it is 7 over.
    ASSERT_GT(longName.size(), 40);
    pythonZip(out(longName + QStringLiteral(".OED")), entries);
    const QString file = winOut(longName + QStringLiteral(".OED"));
    {
        const QStringList before = tableFiles();
        ModalScript script;
        // Only the file is queued. The question for a name finds no answer in the script and
        // counts as cancelled.
        script.push(ModalAnswer::file(file));
        WDTAOBJEKTPROFIL w(nullptr);
        w.PBIMPORT();
        const auto asked = script.requests(ModalKind::Input);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(longName)) << asked[0].text.toStdString();
        EXPECT_EQ(tableFiles(), before);
        // Looks for the name a silent cut would have produced, which here would end in
        // "Güterbahn".
        EXPECT_FALSE(profileRow(longName.left(40)).has_value());
    }
    ModalScript script;
    script.push(ModalAnswer::file(file));
    script.push(ModalAnswer::input(longName));  // still too long: told, and asked again
    // The blanks around the name are part of the test: the profile is looked up below as "B-Plan
    // 117", without them.
    script.push(ModalAnswer::input(QStringLiteral(" B-Plan 117 ")));
    WDTAOBJEKTPROFIL w(nullptr);
    w.PBIMPORT();
    EXPECT_EQ(script.requests(ModalKind::Input).size(), 2u);
    // The one box is the notice that the first answer was too long. The second answer fits and
    // clashes with no profile, so nothing more is shown.
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    const auto row = profileRow(QStringLiteral("B-Plan 117"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(catalogueRows(row->datei), catalogueRows(QStringLiteral("KVNT0000")));
    EXPECT_FALSE(profileRow(longName.left(40)).has_value());
}

TEST_F(ProfileArchives, AnArchiveFromElsewhereThatBreaksTheRulesChangesNothing) {
    withPlan();
    // The archives below are filled with the bytes of real tables and memos. A refusal then comes
    // from the entry names or their number, not from damaged contents. The last case has
    // acceptable names, and its table is a real one too, but the profile list and not a catalogue.
    const QByteArray table = readFile(path(QStringLiteral("KVNT0000.DBF")));
    const QByteArray memo = readFile(path(QStringLiteral("KVNT0000.FPT")));
    const QByteArray listTable = readFile(path(QStringLiteral("OBJPROF.DBF")));
    const QByteArray listMemo = readFile(path(QStringLiteral("OBJPROF.FPT")));
    struct Case {
        const char* name;
        Entries entries;
        const char* says;  // part of the German message
    } cases[] = {
        {"a parent directory", {{"../X.DBF", table}, {"../X.FPT", memo}}, "unzulässigen Eintrag"},
        {"an absolute path", {{"/tmp/X.DBF", table}, {"/tmp/X.FPT", memo}}, "unzulässigen Eintrag"},
        {"a drive letter", {{"C:X.DBF", table}, {"C:X.FPT", memo}}, "unzulässigen Eintrag"},
        {"a directory part", {{"sub/X.DBF", table}, {"sub/X.FPT", memo}}, "unzulässigen Eintrag"},
        {"three entries", {{"X.DBF", table}, {"X.FPT", memo}, {"X.CDX", memo}}, "genau eine Tabelle"},
        {"only the table", {{"X.DBF", table}}, "genau eine Tabelle"},
        {"two tables", {{"X.DBF", table}, {"Y.DBF", table}}, "genau eine Tabelle"},
        {"a memo of another table", {{"X.DBF", table}, {"Y.FPT", memo}}, "genau eine Tabelle"},
        {"a table that is no catalogue",
         {{"OBJPROF.DBF", listTable}, {"OBJPROF.FPT", listMemo}},
         "keinen Objektkatalog"},
    };
    // Taken once, ahead of the loop, so each case is measured against the untouched state and a
    // file left by an earlier case fails the later ones as well.
    const QStringList filesBefore = tableFiles();
    const int rowsBefore = profileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index numbers the file, from "Fremd0.OED" on. The truncated archive below is
        // cut from "Fremd4.OED", so inserting or moving a case changes which archive that is.
        const QString file = QStringLiteral("Fremd%1.OED").arg(&c - cases);
        pythonZip(out(file), c.entries);
        const Imported result = importFile(winOut(file));
        ASSERT_EQ(result.boxes.size(), 1u);
        EXPECT_EQ(result.boxes[0].caption, QStringLiteral("Objektdaten importieren"));
        EXPECT_TRUE(result.boxes[0].text.contains(QString::fromUtf8(c.says))) << result.boxes[0].text.toStdString();
        // The status line must report the failure as well as the box, since it stays visible after
        // the box is closed.
        EXPECT_TRUE(result.status.endsWith(QStringLiteral(" nicht erzeugt!"))) << result.status.toStdString();
        EXPECT_EQ(profileCount(), rowsBefore);
        EXPECT_EQ(tableFiles(), filesBefore);
        EXPECT_FALSE(QFile::exists(outDir_ + QStringLiteral("/../X.DBF")));
    }
    // A truncated archive and bytes that are no table at all.
    QByteArray whole = readFile(out(QStringLiteral("Fremd4.OED")));
    ASSERT_TRUE(testing_env::writeFile(out(QStringLiteral("Kurz.OED")), whole.left(whole.size() / 2)));
    // This one is not recognised as a ZIP archive and so takes the "Format 2000i" way. It has no
    // memo beside it either, yet the one box must name the damage and not the missing memo.
    ASSERT_TRUE(testing_env::writeFile(out(QStringLiteral("Text.OED")), QByteArray("kein Archiv und keine Tabelle")));
    for (const char* file : {"Kurz.OED", "Text.OED"}) {
        SCOPED_TRACE(file);
        const Imported result = importFile(winOut(QString::fromUtf8(file)));
        ASSERT_EQ(result.boxes.size(), 1u);
        EXPECT_TRUE(result.boxes[0].text.contains(QStringLiteral("beschädigt"))) << result.boxes[0].text.toStdString();
        EXPECT_TRUE(result.status.endsWith(QStringLiteral(" nicht erzeugt!")));
        EXPECT_EQ(profileCount(), rowsBefore);
        EXPECT_EQ(tableFiles(), filesBefore);
    }
    // Nothing was written beside the chosen files either.
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("Text.FPT"))));
}

TEST_F(ProfileArchives, Format2000iWritesTheTableAndItsMemoAndImportsAgain) {
    withPlan();
    const auto boxes = exportProfile(QStringLiteral("Plan"), winOut(QStringLiteral("Plan.OED")), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Die Datei ") + winOut("Plan.OED") +
                  QStringLiteral(" wurde erstellt.\r\nBitte beachten Sie, dass Sie bei der Weitergabe "
                                 "Ihres \r\nObjektprofils folgende Dateien berücksichtigen müssen:\r\n\r\n") +
                  winOut("Plan.OED") + QStringLiteral(" und \r\n") + winOut("Plan.FPT"));
    // Exactly the pair, hidden files included: neither a temporary file nor a journal may stay
    // behind after a completed export.
    EXPECT_EQ(QDir(outDir_).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"Plan.FPT", "Plan.OED"}));
    // Opens the copy under its chosen name: it is an ordinary table in spite of the ending ".OED",
    // and its memo is found as "Plan.FPT".
    EXPECT_EQ(catalogueRows(winOut(QStringLiteral("Plan.OED"))), catalogueRows(QStringLiteral("KVNT0001")));

    const Imported result = importFile(winOut(QStringLiteral("Plan.OED")));
    EXPECT_TRUE(result.boxes.size() == 1u) << "the clash with Plan";
    // "Plan" was not deleted here, so the import runs into the name clash and becomes "Plan1".
    const auto row = profileRow(QStringLiteral("Plan1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(catalogueRows(row->datei), catalogueRows(QStringLiteral("KVNT0001")));

    // Passed on without its memo: refused with the reason, and nothing is created beside it.
    ASSERT_TRUE(QFile::remove(out(QStringLiteral("Plan.FPT"))));
    const int rowsBefore = profileCount();
    const Imported bare = importFile(winOut(QStringLiteral("Plan.OED")));
    // Opening a table whose memo is missing must not create an empty one beside it. That would
    // make an incomplete pair look complete the next time.
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("Plan.FPT"))));
    EXPECT_TRUE(bare.status.endsWith(QStringLiteral(" nicht erzeugt!"))) << bare.status.toStdString();
    ASSERT_FALSE(bare.boxes.empty());
    // The last box is compared, because the file's name "Plan" is still taken and a name clash may
    // be announced before the refusal.
    EXPECT_EQ(bare.boxes.back().text, QStringLiteral("Ich kann die Daten nicht importieren!\r\nDie Datei ") +
                                          winOut(QStringLiteral("Plan.FPT")) +
                                          QStringLiteral("\r\nist nicht vorhanden. Bitte beachten Sie, dass beim "
                                                         "Export der Daten auch diese Datei mitgeliefert wird!"));
    EXPECT_EQ(profileCount(), rowsBefore);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(ProfileArchives, AnExistingFileIsReplacedOnlyAfterYes) {
    withPlan();
    const QByteArray old("eine Datei, die bleibt");
    struct Case {
        const char* name;
        QList<int> answers;  // to the replace question (and the second dialog is cancelled)
        bool replaced;
    } cases[] = {{"Yes", {IDYES}, true}, {"No asks for another file", {IDNO}, false}, {"Cancel", {IDCANCEL}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the "Yes" case has just replaced it with an archive.
        ASSERT_TRUE(testing_env::writeFile(out(QStringLiteral("Plan.OED")), old));
        const auto boxes = exportProfile(QStringLiteral("Plan"), winOut(QStringLiteral("Plan.OED")), 1, c.answers);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") +
                                     winOut("Plan.OED") +
                                     QStringLiteral(".\r\nSoll die vorhandene Datei ersetzt werden?"));
        // After "Yes" the report follows the question, which makes two boxes. After "No" and
        // "Cancel" nothing is written and the question stays the only one.
        EXPECT_EQ(boxes.size(), c.replaced ? 2u : 1u);
        // Compares two truth values: the file still has its old bytes exactly when the case does
        // not replace it.
        EXPECT_EQ(readFile(out(QStringLiteral("Plan.OED"))) == old, !c.replaced);
    }
}

TEST_F(ProfileArchives, AFormat2000iExportNeverReplacesTheMemoOfATable) {
    withPlan();
    // Chosen in the data directory under a profile table's own name.
    const QByteArray memo = fileHash(QStringLiteral("KVNT0001.FPT"));
    // The chosen name itself is harmless, as no "KVNT0001.OED" exists. The memo that goes with it
    // would be "KVNT0001.FPT", which is the live memo of the profile's own table.
    const auto boxes = exportProfile(QStringLiteral("Plan"), winDir() + QStringLiteral("KVNT0001.OED"), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("wird nicht ersetzt"))) << boxes[0].text.toStdString();
    EXPECT_EQ(fileHash(QStringLiteral("KVNT0001.FPT")), memo);
    // The table half must not be written either; a copy without its memo could not be imported.
    EXPECT_FALSE(onDisk(QStringLiteral("KVNT0001.OED")));
}

TEST_F(ProfileArchives, CancellingTheImportDoesNothing) {
    withPlan();
    const QStringList before = tableFiles();
    // Left empty on purpose: a file dialog that finds no answer in the script counts as cancelled.
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    w.PBIMPORT();
    const auto opens = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].caption, QStringLiteral("Objektdaten importieren"));
    // Counts requests of any kind, so neither a box nor a question for a name may follow the
    // cancelled dialog.
    EXPECT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(tableFiles(), before);
    EXPECT_EQ(w.StatusText(), QString());
}

// Deleting a profile: the one stored as current (by another manager window, say) is protected
// as the window's own current one is, and a table that another work area holds open stays.
struct ProfileDeleteCase {
    const char* name;
    // The profile is stored as the current one past the open window, so the window cannot know it
    // from its own actions.
    bool storedAsCurrentElsewhere;
    bool tableHeldOpen;
    bool deleted;
    const char* box;  // the box after the question, or null
};

void PrintTo(const ProfileDeleteCase& c, std::ostream* os) { *os << c.name; }

class ProfileDeletion : public ProfileArchives, public ::testing::WithParamInterface<ProfileDeleteCase> {};

TEST_P(ProfileDeletion, NeitherTheStoredCurrentProfileNorATableInUseIsDeleted) {
    const ProfileDeleteCase& c = GetParam();
    withPlan();
    ModalScript script;
    script.pushButton(IDYES);
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
    std::unique_ptr<MyServer> holder;
    if (c.storedAsCurrentElsewhere) {
        // Stored after the window was opened and the profile selected, as another window would do
        // it in between.
        ASSERT_TRUE(profiles::storeCurrentProfile(QStringLiteral("Plan")).ok());
        w.CHKPBLOESCHEN();
    }
    if (c.tableHeldOpen) {
        holder = std::make_unique<MyServer>(winDir() + QStringLiteral("KVNT0001"));
        ASSERT_TRUE(holder->Used());
    }
    // Called directly and not through the button, so the protection has to hold in the command
    // itself.
    w.PBLOESCHEN();
    // The list entry and the table must agree: a deletion that removes just one of them fails here
    // or in the next check.
    EXPECT_EQ(!profileRow(QStringLiteral("Plan")).has_value(), c.deleted);
    EXPECT_EQ(!onDisk(QStringLiteral("KVNT0001.DBF")), c.deleted);
    const auto boxes = script.requests(ModalKind::MessageBox);
    // The question is asked unless the protection stopped the call at once.
    const std::size_t questions = c.storedAsCurrentElsewhere ? 0 : 1;
    // The ordinary case gives 1 box, the question. The stored current profile gives 0, as the call
    // ends before asking. The table held open gives 2, the question and then the reason.
    ASSERT_EQ(boxes.size(), questions + (c.box ? 1 : 0));
    if (c.box) EXPECT_EQ(boxes.back().text, QString::fromUtf8(c.box));
    if (holder) {
        // The holder's table is whole.
        EXPECT_GT(holder->RecCount(), 10u);
        holder->Close();
    }
}

// The case names become part of the test names, so they must be unique and, as googletest
// requires, made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileDeletion,
    ::testing::Values(ProfileDeleteCase{"AnOrdinaryProfileGoes", false, false, true, nullptr},
                      ProfileDeleteCase{"StoredAsCurrentElsewhereStays", true, false, false, nullptr},
                      ProfileDeleteCase{"HeldOpenStays", false, true, false,
                                        "Das Profil Plan wird gerade verwendet und kann nicht gelöscht werden!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A deleted profile's table that another workstation opened meanwhile is not erased under it:
// every file stays as it was, and once the other lets go the erase takes them all.
TEST_F(ProfileArchives, AnErasedTableThatAnotherWorkstationHoldsStaysWhole) {
    withPlan();
    const QStringList files{QStringLiteral("KVNT0001.DBF"), QStringLiteral("KVNT0001.FPT")};
    std::map<QString, QByteArray> before;
    for (const QString& f : files) before[f] = readFile(path(f));
    {
        // The holder lives until the end of this block. The second erase has to stay outside it to
        // find the table released.
        marovelion::testing::TableHolder other(path(QStringLiteral("KVNT0001.DBF")));
        ASSERT_TRUE(other.ok()) << other.error().toStdString();
        profiles::eraseTable(winDir(), QStringLiteral("KVNT0001"));
        // Just the table is held, but the memo is compared too. An erase that took the free memo
        // first would leave the other workstation a table without its texts.
        for (const QString& f : files) EXPECT_EQ(readFile(path(f)), before[f]) << f.toStdString();
    }
    profiles::eraseTable(winDir(), QStringLiteral("KVNT0001"));
    for (const QString& f : files) EXPECT_FALSE(onDisk(f)) << f.toStdString();
}

// No export writes over a table, memo or index of the data directory, whatever was typed.
struct ExportTargetCase {
    const char* name;
    const char* file;  // in the data directory unless it starts with '>' (the exchange folder)
    // The export form as in exportProfile(): 1 for the archive, 2 for the table copy, whose memo
    // is a second target to be checked.
    int format;
    bool refused;
};

void PrintTo(const ExportTargetCase& c, std::ostream* os) { *os << c.name; }

class ProfileExportTarget : public ProfileArchives, public ::testing::WithParamInterface<ExportTargetCase> {};

TEST_P(ProfileExportTarget, ALiveTableOfTheDataDirectoryIsNoExportTarget) {
    const ExportTargetCase& c = GetParam();
    withPlan();
    const QString name = QString::fromLatin1(c.file);
    // Windows allows no ">" in a file name, so the mark cannot be mistaken for part of one.
    const bool outside = name.startsWith(u'>');
    const QString target = outside ? winOut(name.mid(1)) : winDir() + name;
    const QString native = outside ? out(name.mid(1)) : path(name);
    const QByteArray before = readFile(native);
    // Checked in each refused case, whichever file was the target, so an export that spoils a
    // neighbouring table is noticed as well.
    const QStringList live{QStringLiteral("KVNT0001.DBF"), QStringLiteral("KVNT0001.FPT"),
                           QStringLiteral("OBJPROF.DBF"), QStringLiteral("KVNT.DBF")};
    QList<QByteArray> liveBefore;
    for (const QString& f : live) liveBefore << fileHash(f);
    // "Yes" is queued for the replace question. The refusal must hold even when the user agrees,
    // and it must come first: the refused cases expect it as the very first box.
    const auto boxes = exportProfile(QStringLiteral("Plan"), target, c.format, {IDYES});
    ASSERT_FALSE(boxes.empty());
    if (c.refused) {
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Die Datei ") + winDir())) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.endsWith(
            QStringLiteral(" gehört zu den Tabellen des Datenverzeichnisses und wird nicht ersetzt.")));
        EXPECT_EQ(readFile(native), before);
        for (int i = 0; i < live.size(); ++i) EXPECT_EQ(fileHash(live[i]), liveBefore[i]) << live[i].toStdString();
        EXPECT_TRUE(temporaryFiles().isEmpty());
    } else {
        // "Plan.OED" and the exchange folder's "KVNT0001.DBF" do not exist beforehand and read as
        // empty, so any difference means the export was written. The second one shows that the
        // rule goes by the data directory and not by the ending alone.
        EXPECT_NE(readFile(native), before);
    }
    // The functions refuse on their own as well, whoever calls them.
    const platform::Status direct = c.format == 2 ? exportProfileTableCopy(winDir(), QStringLiteral("KVNT0001"), target)
                                                  : exportProfileArchive(winDir(), QStringLiteral("KVNT0001"), target);
    EXPECT_EQ(!direct.ok(), c.refused) << direct.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileExportTarget,
                         ::testing::Values(ExportTargetCase{"ProfileTable", "KVNT0001.DBF", 1, true},
                                           ExportTargetCase{"ProfileList", "OBJPROF.DBF", 1, true},
                                           ExportTargetCase{"MasterCatalogue", "KVNT.DBF", 1, true},
                                           ExportTargetCase{"AMemo", "KVNT0001.FPT", 1, true},
                                           ExportTargetCase{"AnIndexInLowerCase", "objprof.cdx", 1, true},
                                           ExportTargetCase{"ATableCopyWhoseMemoIsLive", "KVNT0001.OED", 2, true},
                                           ExportTargetCase{"AnArchiveBesideTheTables", "Plan.OED", 1, false},
                                           ExportTargetCase{"ADbfNameElsewhere", ">KVNT0001.DBF", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file dialogs and boxes of copy, export and import run loops that may serve a call that
// closes the manager: the command ends there, no archive is written, no profile is made.
TEST_F(ProfileArchives, CopyExportAndImportEndOnceTheWindowClosedInADialogOrBox) {
    enum class Command { Copy, Export, Import };
    struct Case {
        const char* name;
        Command command;
        // Copy has no file dialog, so its one case closes in the clash box.
        bool closeInFileDialog;  // else in the box that announces the name clash
    } cases[] = {
        {"the export's file dialog", Command::Export, true},
        {"the import's file dialog", Command::Import, true},
        {"the import's name clash", Command::Import, false},
        {"the copy's name clash", Command::Copy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withPlan(5);
        const QString archive = winOut(QStringLiteral("Plan.OED"));
        // The import needs an archive to read. It is written here, ahead of the profile count and
        // of the script below, because exportProfile() brings its own script and window.
        if (c.command == Command::Import) ASSERT_TRUE(exportProfile(QStringLiteral("Plan"), archive, 1).size() == 1u);
        // The export gets a name that does not exist yet, so its absence at the end proves that
        // nothing was written.
        const QString target = c.command == Command::Export ? winOut(QStringLiteral("Neu.OED")) : archive;
        const int before = profileCount();
        // Created on the heap because the script deletes it in the middle of its own command.
        // QPointer turns null at that moment, which is what the check after the command reads.
        QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
        ASSERT_TRUE(w->selectProfile(QStringLiteral("Plan")));
        ModalScript script;
        const auto close = [&] { delete w.data(); };
        // The copy asks for the new name first. Entering "Plan", which is taken, leads to the
        // clash box where the window is then closed.
        if (c.command == Command::Copy)
            script.pushDialog([](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("SLENAME"))->setText(QStringLiteral("Plan"));
                d->findChild<QPushButton*>(QStringLiteral("PBOK"))->click();
            });
        if (c.closeInFileDialog) {
            // The dialog still returns a chosen file after the window is gone. The command thus
            // has a usable path in hand and must stop because its window no longer exists, not
            // because the choice was cancelled.
            ModalAnswer file = ModalAnswer::file(target);
            file.drive = [&](QDialog*) { close(); };
            script.push(file);
        } else {
            if (c.command == Command::Import) script.push(ModalAnswer::file(target));
            // The box is answered with OK and the window deleted while it is up. For the import
            // the clash comes from the archive's name: "Plan.OED" gives "Plan", which exists.
            script.push(ModalAnswer::button(platform::gui::IDOK, close));
        }
        if (c.command == Command::Copy) w->PBNEU();
        if (c.command == Command::Export) w->PBEXPORT();
        if (c.command == Command::Import) w->PBIMPORT();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(profileCount(), before);
        // "Plan1" is the name the clash rule would have chosen, had the command gone on after the
        // box.
        EXPECT_FALSE(profileRow(QStringLiteral("Plan1")).has_value());
        // Closed in the file dialog, no box may follow, not even a report. Otherwise the clash box
        // is the one and last.
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), c.closeInFileDialog ? 0u : 1u);
        if (c.command == Command::Export) EXPECT_FALSE(QFile::exists(out(QStringLiteral("Neu.OED"))));
        EXPECT_TRUE(temporaryFiles().isEmpty());
    }
}
