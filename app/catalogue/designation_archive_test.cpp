// The designation archives ".FED" of the catalogue window: the export of the current designation,
// the import of an archive's designations, and the refusals of both.
#include "app/catalogue/designation_archive.h"

#include "app/catalogue/catalogue_record_commands_test_support.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/fuzz_seed.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/zip/table_archive.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <cstdint>

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
namespace gui = platform::gui;

namespace {

// Adds nothing to its base: the subclass only gives the archive tests a suite name of their own,
// while `h` and the record-command set-up are inherited.
class DesignationArchive : public RecordCommands {};

// The chosen name "Wohnen" differs from the code 01110 on purpose, which shows what follows the
// record (the proposed file name) and what follows the user's choice (the archive and its
// entries).
TEST_F(DesignationArchive, ExportProposesTheCodeAndWritesTwoPlainEntries) {
    h.open();
    h.go(QStringLiteral("01110"));
    // A live table of the archive's name beside the target stays as it is.
    const QString live = testing_env::scratchDir() + QStringLiteral("/out/Wohnen.DBF");
    // The content is a marker and no real table: an export that built its DBF beside the archive
    // would replace these bytes, which are compared at the end.
    ASSERT_TRUE(testing_env::writeFile(live, "live table"));
    ModalScript script;
    // The answer has no extension; the closing message names "Wohnen.FED", so the export must add
    // it itself.
    script.push(ModalAnswer::file(target(QStringLiteral("Wohnen"))));
    h.window->PBEXPORT();
    const auto files = script.requests(ModalKind::SaveFile);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].initialPath, QStringLiteral("01110.FED"));
    ASSERT_EQ(files[0].filters.size(), 1u);
    EXPECT_EQ(files[0].filters[0].pattern, QStringLiteral("*.FED"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe die Festsetzung in die Datei ") +
                                 target(QStringLiteral("Wohnen.FED")) + QStringLiteral(" exportiert."));
    QFile archive(testing_env::scratchDir() + QStringLiteral("/out/Wohnen.FED"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const auto image = platform::zip::readArchiveImage({QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")},
                                                       archive.readAll());
    ASSERT_TRUE(image.ok()) << qPrintable(image.message());
    EXPECT_TRUE(testing_env::keepFuzzSeed(archive.fileName(), QStringLiteral("fed_archive")));
    // Both entries are named after the archive, not after the designation's code: Wohnen.DBF and
    // not 01110.DBF.
    EXPECT_EQ(image->tableName, QStringLiteral("Wohnen.DBF"));
    EXPECT_EQ(image->memoName, QStringLiteral("Wohnen.FPT"));
    QFile liveFile(live);
    ASSERT_TRUE(liveFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(liveFile.readAll(), QByteArray("live table"));
    // The memo must not turn up beside the archive either; only the table's place was occupied
    // beforehand, so a stray memo shows as a new file.
    EXPECT_FALSE(QFile::exists(testing_env::scratchDir() + QStringLiteral("/out/Wohnen.FPT")));
}

// The tree's root and an empty profile have no current designation: nothing blank is written.
TEST_F(DesignationArchive, ExportAndCopyWithoutACurrentDesignationAreRefused) {
    // Two ways to an empty current code: a tree node that stands for no record, and a table
    // without rows.
    struct Case {
        const char* name;
        QStringList rows;
        bool root;  // the root node is chosen
    } cases[] = {
        {"root", kRows, true},
        {"emptyProfile", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.close();
        h.make(c.rows);
        h.open();
        if (c.root) h.window->TVFESTSETZ()->setCurrentItem(h.window->TVFESTSETZ()->GetItem(QStringLiteral("KVNTROOT")));
        // The precondition of both refusals; if a designation were still current, the commands
        // below would rightly go ahead.
        ASSERT_TRUE(h.window->Table().CurrentCode().isEmpty());
        const std::uint32_t before = h.recordsOnDisk();
        {
            ModalScript script;
            // This answer is meant to stay unused. If the export did ask for a file, it would get
            // one, and the request as well as leer.FED would give it away below.
            script.push(ModalAnswer::file(target(QStringLiteral("leer.FED"))));
            h.window->PBEXPORT();
            EXPECT_TRUE(script.requests(ModalKind::SaveFile).empty());
            const auto boxes = script.requests(ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Festsetzung exportieren"));
            EXPECT_EQ(boxes[0].text, QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich exportieren kann."));
            EXPECT_FALSE(QFile::exists(testing_env::scratchDir() + QStringLiteral("/out/leer.FED")));
        }
        {
            ModalScript script;
            // Queued for the same reason: a copy that went ahead would take 07004 as its new code
            // and leave a record to be counted.
            script.push(typed(QStringLiteral("07004")));
            h.window->PBCOPY();
            EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
            const auto boxes = script.requests(ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Neues Korvalin Marovelion 5 - Objekt"));
            EXPECT_EQ(boxes[0].text, QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich kopieren kann."));
            EXPECT_EQ(h.countOnDisk(QStringLiteral("07004")), 0);
            EXPECT_EQ(h.recordsOnDisk(), before);
            // The refusal has to come before the record's values are taken, so that no
            // half-started copy stays in the buffer.
            EXPECT_TRUE(h.window->CopyBuffer().empty());
        }
    }
}

// What leaves the window (an archive, a copy, the display-model dialog's table) is the record
// as stored: unsaved edits are asked about first.
TEST_F(DesignationArchive, ExportCopyAndTopobaseAskTheSaveQuestionFirst) {
    const QString question = QStringLiteral("Soll ich die geänderten Daten speichern?");
    // Rebuilds the table for each part and leaves 05110 with an unsaved name. The parts need this
    // because they end differently: one still holds the edit, another has dropped it, another has
    // added a record.
    auto start = [this] {
        h.close();
        h.make(kRows);
        h.open();
        h.go(QStringLiteral("05110"));
        editName(QStringLiteral("neu benannt"));
    };
    {
        SCOPED_TRACE("export, cancelled");
        start();
        ModalScript script;
        // Answers are queued in the order the dialogs are expected: Cancel goes to the save
        // question, and the file name behind it must never be asked for.
        script.pushButton(gui::IDCANCEL);
        script.push(ModalAnswer::file(target(QStringLiteral("Gemein"))));
        h.window->PBEXPORT();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_TRUE(script.requests(ModalKind::SaveFile).empty());
        // Cancel drops nothing: the edit is still pending in the window and can be saved later.
        EXPECT_TRUE(h.window->Modified());
        EXPECT_FALSE(QFile::exists(testing_env::scratchDir() + QStringLiteral("/out/Gemein.FED")));
    }
    {
        SCOPED_TRACE("export, not saved");
        start();
        ModalScript script;
        // No gives up the edit but not the command, so the export goes on with the record as it is
        // on disk.
        script.pushButton(gui::IDNO);
        script.push(ModalAnswer::file(target(QStringLiteral("Gemein"))));
        h.window->PBEXPORT();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, question);
        QFile archive(testing_env::scratchDir() + QStringLiteral("/out/Gemein.FED"));
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        const auto image = platform::zip::readArchiveImage(
            {QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")}, archive.readAll());
        ASSERT_TRUE(image.ok()) << qPrintable(image.message());
        // The raw table bytes are searched. Both names are plain ASCII, so the table's character
        // encoding plays no part in the comparison.
        EXPECT_TRUE(image->table.contains(QByteArray("Gemeinbedarf")));
        EXPECT_FALSE(image->table.contains(QByteArray("neu benannt")));
    }
    {
        SCOPED_TRACE("copy, not saved");
        start();
        ModalScript script;
        script.pushButton(gui::IDNO);
        script.push(typed(QStringLiteral("07004")));
        h.window->PBCOPY();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, question);
        // The new record takes the stored name, and the source keeps it too: No must write the
        // edit to neither of them.
        EXPECT_EQ(h.onDisk("07004", "TYPUS"), QStringLiteral("Gemeinbedarf"));
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("Gemeinbedarf"));
    }
    {
        SCOPED_TRACE("display model, cancelled");
        start();
        ModalScript script;
        script.pushButton(gui::IDCANCEL);
        // Would answer the password dialog if it came; it must not, since the save question was
        // cancelled first.
        script.push(typed(QStringLiteral("geheim")));
        QTest::mouseClick(h.window->findChild<QPushButton*>(QStringLiteral("PBTOPOBASE")), Qt::LeftButton);
        const auto boxes = script.requests(ModalKind::MessageBox);
        // Exactly one box: after Cancel the command ends silently, with no further message.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty()) << "the password was asked for";
        EXPECT_TRUE(h.window->Modified());
    }
}

TEST_F(DesignationArchive, AnExistingArchiveIsReplacedOnlyOnYes) {
    h.open();
    h.go(QStringLiteral("01110"));
    // The lower-case extension is accepted as it is. With a second ".FED" added, the export would
    // miss this file and ask nothing about replacing it.
    const QString existing = testing_env::scratchDir() + QStringLiteral("/out/alt.fed");
    // No ZIP content, so the signature check at the end can tell a replaced file from one left
    // alone.
    ASSERT_TRUE(testing_env::writeFile(existing, "old"));
    {
        ModalScript script;
        // No leads back to the file dialog, Cancel leaves the export altogether: file, No, file,
        // Cancel makes two file requests, and the old bytes stay through both.
        script.push(ModalAnswer::file(target(QStringLiteral("alt.fed")))).pushButton(gui::IDNO);
        script.push(ModalAnswer::file(target(QStringLiteral("alt.fed")))).pushButton(gui::IDCANCEL);
        h.window->PBEXPORT();
        EXPECT_EQ(script.requests(ModalKind::SaveFile).size(), 2u);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
    ModalScript script;
    script.push(ModalAnswer::file(target(QStringLiteral("alt.fed")))).pushButton(gui::IDYES);
    h.window->PBEXPORT();
    EXPECT_TRUE(platform::zip::looksLikeZipArchive(existing));
}

// Export, deletion and import run through the window's own commands, and the results are read from
// disk, so a value that only the window still remembers cannot pass.
TEST_F(DesignationArchive, AnExportedDesignationComesBackAfterItWasDeleted) {
    h.open();
    h.go(QStringLiteral("01110"));
    {
        ModalScript script;
        script.push(ModalAnswer::file(target(QStringLiteral("01110.FED"))));
        h.window->PBEXPORT();
        // Queued only after the export has run: the export closes with a message box of its own,
        // which would otherwise use up the Yes meant for the deletion.
        script.pushButton(gui::IDYES);
        h.window->PBLOESCHEN();
    }
    // Without this check a failed deletion would make the import's result look right.
    ASSERT_EQ(h.countOnDisk(QStringLiteral("01110")), 0);
    {
        ModalScript script;
        script.push(ModalAnswer::file(target(QStringLiteral("01110.FED"))));
        h.window->PBIMPORT();
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());  // a free code is taken as it is
    }
    EXPECT_EQ(h.countOnDisk(QStringLiteral("01110")), 1);
    EXPECT_EQ(h.onDisk("01110", "MODE"), QStringLiteral("HA_FL"));
    // The umlaut makes this a check of the text encoding too, on the way into the archive and
    // back.
    EXPECT_EQ(h.onDisk("01110", "TYPUS"), QStringLiteral("Wohnbauflächen"));
    // Imported again, the code exists: the import asks for another one and overwrites nothing.
    ModalScript script;
    // 01110 is taken now, so the import needs the second answer: 01111 becomes the code of the
    // appended record.
    script.push(ModalAnswer::file(target(QStringLiteral("01110.FED")))).push(typed(QStringLiteral("01111")));
    h.window->PBIMPORT();
    ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("01110")), 1);
    EXPECT_EQ(h.onDisk("01111", "MODE"), QStringLiteral("HA_FL"));
}

// An archive that keeps a number as text with a comma (an older version's, a hand-made one) is
// taken over as a typed value is: its comma a point, a text that is none refused aloud.
TEST_F(DesignationArchive, AnImportedNumberKeptAsTextIsStoredAsTheCatalogueStoresIt) {
    // The text put into the archive, the text expected in the catalogue, and whether a message
    // must name the value as not taken over. "2,4" becomes "2.4" silently, "abc" leaves the field
    // empty with a message, "1.5" passes unchanged.
    const struct Case {
        const char* inArchive;
        const char* stored;
        bool told;
    } cases[] = {{"2,4", "2.4", false}, {"abc", "", true}, {"1.5", "1.5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inArchive);
        {
            // Written straight into the table, past the window's handling of typed values, so that
            // the comma reaches the archive as it stands. No window is open on the table at this
            // point.
            MyServer t(platform::fs::windowsPath(h.tablePath()), true, false);
            ASSERT_TRUE(t.Locate([](MyServer& s) { return s.FieldGetTrim("CODE_NR").trimmed() == u"01110"; }));
            ASSERT_TRUE(t.RLock(t.RecNo()));
            ASSERT_TRUE(t.FieldPut("HPSCALE", platform::xbase::Value(QString::fromUtf8(c.inArchive))));
            ASSERT_TRUE(t.SaveRecord() && t.Commit());
        }
        h.open();
        h.go(QStringLiteral("01110"));
        {
            ModalScript script;
            // The previous case left an archive of this name; its replacement would raise a
            // question for which no answer is queued.
            QFile::remove(testing_env::scratchDir() + QStringLiteral("/out/01110.FED"));
            script.push(ModalAnswer::file(target(QStringLiteral("01110.FED"))));
            h.window->PBEXPORT();
        }
        ModalScript script;
        // The source 01110 still exists, so the import asks for a code and gets 01119.
        script.push(ModalAnswer::file(target(QStringLiteral("01110.FED")))).push(typed(QStringLiteral("01119")));
        h.window->PBIMPORT();
        EXPECT_EQ(h.onDisk("01119", "HPSCALE"), QString::fromUtf8(c.stored));
        bool told = false;
        // All boxes are searched, not just the first, because only this message matters here and
        // others may come along with it.
        for (const auto& box : script.requests(ModalKind::MessageBox))
            told = told || box.text.startsWith(QStringLiteral("Diese Werte habe ich nicht übernommen"));
        EXPECT_EQ(told, c.told);
        // The next case imports under the same code again.
        script.pushButton(gui::IDYES);
        // The deletion works on the current designation, so the imported one is chosen first.
        // Deleting 01110 instead would take away the source of the next case.
        ASSERT_TRUE(h.window->SELECTOBJECT(QStringLiteral("01119")).ok());
        h.window->PBLOESCHEN();
        ASSERT_EQ(h.countOnDisk(QStringLiteral("01119")), 0);
        // Closes the window before the next case writes to the table directly.
        h.window.reset();
    }
}

// The archive is unpacked into the temporary directory: its volume's free space decides (here
// a file system with none).
TEST_F(DesignationArchive, TheImportMeasuresTheTemporaryDirectorysVolume) {
    h.open();
    h.go(QStringLiteral("01110"));
    {
        // The export has to run before TMPDIR is changed, since it builds its table in a temporary
        // directory as well.
        ModalScript script;
        script.push(ModalAnswer::file(target(QStringLiteral("01110.FED"))));
        h.window->PBEXPORT();
    }
    const std::uint32_t before = h.recordsOnDisk();
    const QByteArray saved = qgetenv("TMPDIR");
    // /proc is a virtual file system of Linux that reports no free space, while the archive itself
    // lies on an ordinary volume. A check of the archive's volume would therefore pass and miss
    // the refusal.
    qputenv("TMPDIR", "/proc");
    ModalScript script;
    script.push(ModalAnswer::file(target(QStringLiteral("01110.FED"))));
    h.window->PBIMPORT();
    // Restored before the first check: a failing ASSERT leaves the test at once and would hand
    // /proc on to the tests after it. A null value means the variable was not set, so it is
    // removed and not set to empty.
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung."));
    EXPECT_EQ(h.recordsOnDisk(), before);
}

// The window closed from inside the export's last box or the import's refusal (a client's
// request meanwhile): the progress goes with the window, and nothing of it is touched afterwards.
TEST_F(DesignationArchive, ExportAndImportStopWhenTheWindowGoesFromInsideTheirBox) {
    const QString dir = testing_env::scratchDir() + QStringLiteral("/out/");
    // Starts with the signature of a ZIP entry, so it is the content behind it that makes the
    // import refuse the file.
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("kaputt.FED"), "PK\x03\x04 not really a zip archive"));
    const struct {
        const char* name;
        const char* file;
        std::function<void(wdtaObjVerw&)> command;
    } cases[] = {{"export", "Wohnen", [](wdtaObjVerw& w) { w.PBEXPORT(); }},
                 {"import", "kaputt.FED", [](wdtaObjVerw& w) { w.PBIMPORT(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh window, as the one before was deleted in the course of its
        // command.
        h.open();
        h.go(QStringLiteral("01110"));
        ModalScript script;
        // The harness gives up ownership, because the window is deleted inside the box; otherwise
        // it would be deleted a second time.
        wdtaObjVerw* window = h.window.release();
        // Becomes null when the window is destroyed, so its end can be checked without touching
        // the freed object.
        const QPointer<wdtaObjVerw> alive(window);
        script.push(ModalAnswer::file(target(QString::fromLatin1(c.file))));
        // Deletes the window while the command is still waiting in its box. The OK then returns
        // into a command whose window no longer exists, and it has to end without using it.
        script.push(ModalAnswer::button(platform::gui::IDOK, [window] { delete window; }));
        c.command(*window);
        EXPECT_FALSE(alive);
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    // The export's box comes after the archive is complete, so the file stays although the window
    // went.
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("Wohnen.FED")));
}

// One file that is no readable ZIP archive and one that is, but with the wrong contents; both must
// end in a single message and leave the table as it was.
TEST_F(DesignationArchive, DamagedAndForeignArchivesAreRefusedWithAGermanMessage) {
    h.open();
    const std::uint32_t before = h.recordsOnDisk();
    const QString dir = testing_env::scratchDir() + QStringLiteral("/out/");
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("kaputt.FED"), "PK\x03\x04 not really a zip archive"));
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("a.DBF"), "x"));
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("b.TXT"), "y"));
    // A valid archive with the right number of entries, but the second is a text file and not a
    // memo, so only a look at the entries can tell that it is foreign.
    ASSERT_TRUE(platform::zip::writeArchive({QStringLiteral("Test"), QStringLiteral("t")},
                                            dir + QStringLiteral("fremd.FED"),
                                            {dir + QStringLiteral("a.DBF"), dir + QStringLiteral("b.TXT")})
                    .ok());
    for (const char* name : {"kaputt.FED", "fremd.FED"}) {
        SCOPED_TRACE(name);
        ModalScript script;
        script.push(ModalAnswer::file(target(QString::fromLatin1(name))));
        h.window->PBIMPORT();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Festsetzung importieren"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich kann die Datei "))) << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Festsetzungsarchiv"))) << qPrintable(boxes[0].text);
        // The count is compared after each file, so an import that appended a record before
        // noticing the damage would fail here.
        EXPECT_EQ(h.recordsOnDisk(), before);
    }
}

}  // namespace
