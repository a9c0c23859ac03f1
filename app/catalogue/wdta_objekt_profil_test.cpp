// The object profile manager on a scratch data directory with the shipped catalogue tables:
// which profile it shows as current, copying, renaming, deleting and making current.
#include "app/catalogue/wdta_objekt_profil.h"

#include "app/catalogue/catalogue.h"
#include "app/catalogue/object_profiles.h"
#include "app/catalogue/profile_test_support.h"
#include "app/catalogue/wdlg_neues_profil.h"
#include "app/core/startup/counter_table.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/class_registry.h"
#include "platform/com/local_server.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace marovelion;
using namespace marovelion::profile_testing;
using platform::gui::IDNO;
using platform::gui::IDYES;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// Drives the real manager window over a scratch data directory and then compares rows, table files
// and the two stores of the current profile with what the command should leave. A test first
// resets the data, seeds rows and stores, and queues the answers to coming dialogs and boxes in a
// ModalScript. It then builds the window, selects a row and calls the command directly. The order
// matters: the window fills its list and settles the current profile while it is built, and the
// dialogs are answered inside the command's own call. The checks read rows and files back through
// the fixture's helpers, so they see what was stored and not only what the window shows.
class ObjectProfiles : public ProfileData {};

// Types a name and a description into the name dialog and presses OK (or Abbrechen).
std::function<void(QDialog*)> typeProfile(const QString& name, const QString& info, bool ok = true) {
    // Captures by value because the returned function runs later, inside the dialog's loop, when
    // the references passed to typeProfile may already be gone.
    return [=](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("SLENAME"));
        auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("MLEINFO"));
        // A failed ASSERT only leaves this lambda, which gtest allows because the lambda returns
        // nothing. The test itself goes on, with the dialog not answered by a button.
        ASSERT_TRUE(edit && memo);
        // setText would also change a disabled field, so the check keeps to what a user could do.
        // The case where "Anders" is typed for "Standard" relies on it: the name stays and only
        // the description changes.
        if (edit->isEnabled()) edit->setText(name);
        memo->setPlainText(info);
        // With ok false the texts are typed all the same and then dropped through PBABBRUCH, so a
        // cancelled dialog is tested with a name that could have been stored.
        d->findChild<QPushButton*>(ok ? QStringLiteral("PBOK") : QStringLiteral("PBABBRUCH"))->click();
    };
}

// Reads the list from top to bottom and trims the stored trailing blanks, so callers can compare
// both the names and their order with plain literals.
QStringList itemTexts(WDTAOBJEKTPROFIL& w) {
    QStringList texts;
    auto* list = w.findChild<QListWidget*>(QStringLiteral("LSTPROFILE"));
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text().trimmed();
    return texts;
}

// The window's control pointers are protected, so the tests reach the controls by object name. The
// result is the state of the button only; PBLOESCHEN can still be called while the button is
// disabled.
bool deleteEnabled(WDTAOBJEKTPROFIL& w) { return w.findChild<QPushButton*>(QStringLiteral("PBLOESCHEN"))->isEnabled(); }

// Returns the label as shown: the caption, a line break and then the name with its trailing
// blanks. It is therefore compared with the untrimmed CurrentName().
QString shownCurrent(WDTAOBJEKTPROFIL& w) { return w.findChild<QLabel*>(QStringLiteral("FTAKTPROFIL"))->text(); }

// KVFSServ as far as the manager reaches it: a running instance that keeps its OPENSERVER calls.
class FakeDesignationServer : public platform::com::AutomationObject {
public:
    // The handler captures this, so the fake has to stay where it is and outlive the bus it is
    // registered with. The tests declare it before the LocalServer, which is then destroyed first.
    FakeDesignationServer() {
        addMethod(
            QStringLiteral("OPENSERVER"),
            [this](platform::com::CallContext& c) -> platform::Result<platform::com::Variant> {
                // The argument is noted before the nested call runs, so the record is complete
                // even when that call deletes the window that is waiting for the answer.
                opened << c.arg(0).text();
                if (meanwhile) meanwhile();
                return platform::com::Variant();
            },
            0, 1);
    }
    // The arguments of the OPENSERVER calls in order of arrival. An empty list means that no call
    // reached the fake.
    QStringList opened;
    // What arrives while the caller waits for the answer (a call another client makes).
    std::function<void()> meanwhile;
};

}  // namespace

// Both stores and two rows, one name being the beginning of the other, are set before the window
// opens. With version "15" the settings file decides: "Plan" there and "Standard" in the registry
// show Plan, and the registry then reads Plan too. With "14" the same values end as Standard in
// both.
TEST_F(ObjectProfiles, ShowsTheStoredCurrentProfileAndBringsTheOtherStoreInLine) {
    // A shown name takes the row's spelling while the stores keep theirs: "PLANUNG" shows as
    // Planung and stays "PLANUNG" in both. When the deciding name is unknown, as "Weg" is,
    // iniAfter and registryAfter repeat the starting values, because falling back to Standard for
    // display must not overwrite a name.
    struct Case {
        const char* name;
        const char* acadVersion;
        const char* ini;
        const char* registry;
        const char* shown;  // the current profile the window shows
        bool warning;       // the not-found warning
        const char* iniAfter;
        const char* registryAfter;
    } cases[] = {
        {"release 15 reads the settings file", "15", "Plan", "Standard", "Plan", false, "Plan", "Plan"},
        {"else the registry decides", "14", "Plan", "Standard", "Standard", false, "Standard", "Standard"},
        {"the whole name, not the first row that begins with it", "14", "", "Plan", "Plan", false, "Plan", "Plan"},
        {"the whole name in other letters", "14", "", "PLANUNG", "Planung", false, "PLANUNG", "PLANUNG"},
        {"a name a row only begins with is not found", "14", "Alt", "Planu", "Standard", true, "Alt", "Planu"},
        {"an unknown name keeps both stores", "14", "Alt", "Weg", "Standard", true, "Alt", "Weg"},
        {"nothing stored", "14", "", "", "Standard", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from new data, since opening the window may write a store and would
        // otherwise change the start of the next case.
        freshData();
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
        addProfile(QStringLiteral("Planung"), QStringLiteral("KVNT0001"));
        writeIni(QStringLiteral("ACADVersion"), QString::fromUtf8(c.acadVersion));
        writeIni(QStringLiteral("Profil"), QString::fromUtf8(c.ini));
        writeRegistry(QString::fromUtf8(c.registry));
        // The script has to exist before the window does: the not-found warning comes up during
        // construction, and no command is called in this test.
        ModalScript script;
        WDTAOBJEKTPROFIL w(nullptr);
        EXPECT_EQ(w.CurrentName().trimmed(), QString::fromUtf8(c.shown));
        // The label carries the name with its blanks, so the expected text uses CurrentName()
        // untrimmed, unlike the comparison above.
        EXPECT_EQ(shownCurrent(w), QStringLiteral("Aktuelles Profil:\r\n") + w.CurrentName());
        const auto boxes = script.requests(ModalKind::MessageBox);
        // ASSERT rather than EXPECT, because boxes[0] is read next and would be out of range if
        // the warning had not come.
        ASSERT_EQ(boxes.size(), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektprofil"));
            EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe das Profil ") + QString::fromUtf8(c.registry) +
                                         QStringLiteral(" nicht gefunden! Ich setze das Standardprofil"));
            EXPECT_FALSE(boxes[0].hadOwner);
        }
        EXPECT_EQ(iniValue(QStringLiteral("Profil")), QString::fromUtf8(c.iniAfter));
        EXPECT_EQ(registryValue(), QString::fromUtf8(c.registryAfter));
        EXPECT_FALSE(deleteEnabled(w)) << "the current profile is selected and cannot be deleted";
    }
}

// PBNEU copies the table of the selected row, here KVNT0000 of "Standard", under a generated name.
// The hashes taken beforehand show that neither the master KVNT nor the source changed by a single
// byte.
TEST_F(ObjectProfiles, CopyMakesANewTableOfItsOwnAndLeavesTheOthersAlone) {
    freshData();
    const QByteArray master = fileHash(QStringLiteral("KVNT.DBF"));
    const QByteArray standard = fileHash(QStringLiteral("KVNT0000.DBF"));
    ModalScript script;
    // Queued before PBNEU runs: the command opens the name dialog and waits in it, so nothing
    // after the call could still answer it.
    script.pushDialog(typeProfile(QStringLiteral("Plan"), QStringLiteral("Für den Bebauungsplan Süd")));
    WDTAOBJEKTPROFIL w(nullptr);
    w.show();
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Standard")));
    w.PBNEU();
    platform::gui::saveScreenshot(&w, QStringLiteral("WDTAOBJEKTPROFIL"));
    EXPECT_EQ(itemTexts(w), (QStringList{"Standard", "Plan"}));
    EXPECT_EQ(w.StatusText(), QStringLiteral("Plan wurde aus KVNT0000 erzeugt!"));
    const auto row = profileRow(QStringLiteral("Plan"));
    ASSERT_TRUE(row.has_value());
    // The scratch data has only "Standard" with KVNT0000, so the first generated number is 1,
    // written with four digits.
    EXPECT_EQ(row->datei, QStringLiteral("KVNT0001"));
    EXPECT_EQ(row->info, QStringLiteral("Für den Bebauungsplan Süd"));
    EXPECT_EQ(recordCount(QStringLiteral("KVNT0001")), recordCount(QStringLiteral("KVNT0000")));
    // The memo texts of a table lie in the FPT file beside the DBF. A copy of the DBF alone would
    // match in record count and still be incomplete, hence the separate check.
    EXPECT_TRUE(onDisk(QStringLiteral("KVNT0001.FPT")));
    EXPECT_EQ(fileHash(QStringLiteral("KVNT.DBF")), master);
    EXPECT_EQ(fileHash(QStringLiteral("KVNT0000.DBF")), standard);
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(u' ').toStdString();
    // The new profile is selected and may be deleted; nothing became current.
    EXPECT_TRUE(deleteEnabled(w));
    // The registry entry was empty at the start and has to stay so: selecting and copying a
    // profile are not the same as choosing it as the current one.
    EXPECT_EQ(registryValue(), QString());
}

// The join dialog walks the manager's list to fill its own; after it (cancelled or done) the
// commands act on the profile the user chose: its copy is made from its table, its export offers
// its name and writes its table.
TEST_F(ObjectProfiles, AfterTheJoinDialogCopyAndExportActOnTheChosenProfile) {
    // The two commands run in separate passes with new data, so the list is in each pass just as
    // the join dialog left it, with no other command in between.
    enum class Then { Copy, Export };
    for (Then then : {Then::Copy, Then::Export}) {
        SCOPED_TRACE(then == Then::Copy ? "copy" : "export");
        freshData();
        // Gives "Planung" a complete table of its own, so that it can be opened, extended and
        // copied independently of the table it was taken from.
        for (const char* ext : {".DBF", ".FPT", ".CDX"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + QLatin1String(ext),
                                     QStringLiteral("KVNT0001") + QLatin1String(ext)));
        {
            // The extra record makes KVNT0001 one longer than KVNT0000, and that difference later
            // tells which table was copied. The block closes the table again before the window
            // works with it.
            MyServer planung(QStringLiteral("KVNT0001"));
            ASSERT_TRUE(planung.Used()) << planung.ErrorText().toStdString();
            ASSERT_TRUE(planung.Append() && planung.FieldPut("CODE_NR", QStringLiteral("99999")) &&
                        planung.SaveRecord())
                << planung.ErrorText().toStdString();
        }
        // Guards the test itself: with equal counts, a copy made from the wrong table would pass
        // the comparison further down.
        ASSERT_NE(recordCount(QStringLiteral("KVNT0001")), recordCount(QStringLiteral("KVNT0000")));
        addProfile(QStringLiteral("Planung"), QStringLiteral("KVNT0001"));
        ModalScript script;
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Planung")));
        // Cancelling is enough here, because the list is walked while the dialog is being filled,
        // before any button is pressed.
        script.pushDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->click(); });
        w.PBJOIN();
        // Shows that the dialog really came up. Had PBJOIN returned early, the list would not have
        // moved and the rest would prove nothing.
        ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
        if (then == Then::Copy) {
            script.pushDialog(typeProfile(QStringLiteral("Kopie"), QString()));
            w.PBNEU();
            // The status text names the source table, so KVNT0000 here would mean that the copy
            // acted on the row the list happened to stand on.
            EXPECT_EQ(w.StatusText(), QStringLiteral("Kopie wurde aus KVNT0001 erzeugt!"));
            const auto row = profileRow(QStringLiteral("Kopie"));
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(recordCount(row->datei), recordCount(QStringLiteral("KVNT0001")));
        } else {
            // The file dialog is cancelled, so nothing is written. The proposed file name is
            // already enough to tell which row the command found.
            script.push(platform::gui::ModalAnswer::cancelled(ModalKind::SaveFile));
            w.PBEXPORT();
            const auto files = script.requests(ModalKind::SaveFile);
            ASSERT_EQ(files.size(), 1u);
            EXPECT_TRUE(files[0].initialPath.startsWith(QStringLiteral("Planung"))) << qPrintable(files[0].initialPath);
        }
    }
}

// A taken name gets the digit 1, then 2 and so on, appended to the name as it stands by then. With
// Plan and Plan1 present, "Plan" becomes Plan1, which is taken too, and then Plan12, not Plan2. A
// box announces each step, so two boxes are expected there.
TEST_F(ObjectProfiles, ANameARowHasGetsDigitsAndTheUserIsTold) {
    // One more letter makes a full name of 40 characters. In the last case the clash on this text
    // plus "x" cannot grow any longer, so the digit takes the place of the "x" and the result is
    // again 40 characters long.
    const QString forty = QStringLiteral("Bebauungsplan Nr. 17 Am Mühlbach Westte");  // 39 characters
    // In renamedTo the order counts, and an empty list means that no box may appear. The empty
    // name is treated as taken, and its first digit makes it "1".
    struct Case {
        const char* name;
        QStringList existing;
        QString typed;
        QString stored;
        QStringList renamedTo;  // the names the information boxes announce
    } cases[] = {
        {"a prefix of Standard is no clash", {}, QStringLiteral("Stand"), QStringLiteral("Stand"), {}},
        {"Standard in other letters", {}, QStringLiteral("STANDARD"), QStringLiteral("STANDARD1"), {"STANDARD1"}},
        {"the empty name", {}, QString(), QStringLiteral("1"), {"1"}},
        {"digits are appended as the name stands",
         {"Plan", "Plan1"},
         QStringLiteral("Plan"),
         QStringLiteral("Plan12"),
         {"Plan1", "Plan12"}},
        {"a longer name is no clash", {"Plan"}, QStringLiteral("Planung"), QStringLiteral("Planung"), {}},
        {"the digits replace the end of a full name", {forty + "x"}, forty + "x", forty + "1", {forty + "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData();
        int n = 0;
        // The existing rows get the tables KVNT0101, KVNT0102 and so on (n plus 100, padded to
        // four digits), well away from the low numbers that the new profile is given.
        for (const QString& e : c.existing)
            addProfile(e, QStringLiteral("KVNT%1").arg(++n + 100, 4, 10, QLatin1Char('0')));
        ModalScript script;
        script.pushDialog(typeProfile(c.typed, QString()));
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Standard")));
        w.PBNEU();
        EXPECT_TRUE(profileRow(c.stored).has_value()) << c.stored.toStdString();
        // Cuts the fixed lead off each box and collects the names that remain. One comparison then
        // checks how many boxes came, in which order and with which names.
        QStringList told;
        for (const auto& box : script.requests(ModalKind::MessageBox)) {
            EXPECT_EQ(box.caption, QStringLiteral("Neues Objektprofil"));
            const QString lead =
                QStringLiteral("Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu ");
            EXPECT_TRUE(box.text.startsWith(lead)) << box.text.toStdString();
            told << box.text.mid(lead.size());
        }
        EXPECT_EQ(told, c.renamedTo);
    }
}

// A number is passed over if a file or a row already uses it: 1 is taken by the file KVNT0001.DBF,
// 2 by the row "Alt", so "Neu" gets KVNT0003. Taking 1 would overwrite a table that no row
// mentions, and taking 2 would let two rows share one table.
TEST_F(ObjectProfiles, ANewProfileNeverTakesATableThatIsThereOrAnUnfitNumber) {
    freshData();
    // A table left in the data directory by hand, and a row that names the next one.
    ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000.DBF"), QStringLiteral("KVNT0001.DBF")));
    addProfile(QStringLiteral("Alt"), QStringLiteral("KVNT0002"), {}, 1);
    // The hash of the stray table, to show later that it was passed over and not replaced by a
    // copy.
    const QByteArray left = fileHash(QStringLiteral("KVNT0001.DBF"));
    {
        ModalScript script;
        script.pushDialog(typeProfile(QStringLiteral("Neu"), QString()));
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Standard")));
        w.PBNEU();
        ASSERT_TRUE(profileRow(QStringLiteral("Neu")).has_value());
        EXPECT_EQ(profileRow(QStringLiteral("Neu"))->datei, QStringLiteral("KVNT0003"));
        EXPECT_EQ(fileHash(QStringLiteral("KVNT0001.DBF")), left);
        // The row "Alt" names this table although no file exists. The number still counts as
        // taken, so the file must not have been created.
        EXPECT_FALSE(onDisk(QStringLiteral("KVNT0002.DBF")));
    }
    // Past 9999 the four digits no longer hold the number: refused, nothing added.
    {
        // The counter table is opened in a block of its own, so that it is closed again before the
        // window asks for the next number.
        std::unique_ptr<dbAutoInc> counters = OpenCounterTable();
        ASSERT_NE(counters, nullptr);
        // With the counter at 10000 the next number needs five digits, while a table name has room
        // for four after KVNT. Setting the counter saves creating thousands of profiles.
        const platform::Status put = marovelion::testing::putCounterBack(*counters, kObjectProfileCounterKey, 10000);
        ASSERT_TRUE(put.ok()) << put.message().toStdString();
    }
    ModalScript script;
    script.pushDialog(typeProfile(QStringLiteral("Zuviel"), QString()));
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Standard")));
    // Taken after the window is filled and before the command, so the comparison covers the
    // earlier rows as well and not just the missing new one.
    const QStringList before = itemTexts(w);
    w.PBNEU();
    EXPECT_EQ(itemTexts(w), before);
    EXPECT_FALSE(profileRow(QStringLiteral("Zuviel")).has_value());
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Es kann kein weiteres Objektprofil angelegt werden."));
}

// The row is there but its table is not, so making the copy fails after the name was accepted. The
// row, the new table and the temporary files must then be gone again, and the status bar reports
// "Kopie nicht erzeugt!" in place of the success text.
TEST_F(ObjectProfiles, ACopyWhoseSourceTableIsGoneLeavesNeitherRowNorTable) {
    freshData();
    addProfile(QStringLiteral("Verloren"), QStringLiteral("KVNT0050"));  // its table files are gone
    ModalScript script;
    script.pushDialog(typeProfile(QStringLiteral("Kopie"), QString()));
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Verloren")));
    w.PBNEU();
    EXPECT_EQ(w.StatusText(), QStringLiteral("Kopie nicht erzeugt!"));
    EXPECT_FALSE(profileRow(QStringLiteral("Kopie")).has_value());
    EXPECT_EQ(itemTexts(w), (QStringList{"Standard", "Verloren"}));
    EXPECT_FALSE(onDisk(QStringLiteral("KVNT0001.DBF")));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The name was typed before "Abbrechen" was pressed, so this also shows that a valid entry is
// discarded. The missing KVNT0001.DBF shows that no table was started.
TEST_F(ObjectProfiles, CancellingTheNameDialogAddsNothing) {
    freshData();
    ModalScript script;
    script.pushDialog(typeProfile(QStringLiteral("Plan"), QString(), false));
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Standard")));
    w.PBNEU();
    EXPECT_EQ(itemTexts(w), QStringList{"Standard"});
    EXPECT_FALSE(onDisk(QStringLiteral("KVNT0001.DBF")));
}

// Without a server the outcome in the stores and in the window has to be the same as with one, and
// no box may complain. The two passes differ only in the OPENSERVER call.
TEST_F(ObjectProfiles, MakingAProfileCurrentStoresItInBothPlacesAndTellsTheServer) {
    for (const bool serverRuns : {true, false}) {
        SCOPED_TRACE(serverRuns ? "a server runs" : "no server");
        freshData();
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
        addProfile(QStringLiteral("Planung"), QStringLiteral("KVNT0001"));
        writeRegistry(QStringLiteral("Standard"));
        // Exists in both passes but is registered only in the first. Declared before the bus, it
        // is destroyed after it, so the registered pointer stays valid as long as the bus does.
        FakeDesignationServer kvfs;
        std::unique_ptr<platform::com::LocalServer> bus;
        if (serverRuns) {
            bus = std::make_unique<platform::com::LocalServer>(QStringList{QStringLiteral("kvfs")});
            ASSERT_TRUE(bus->registerClass(QStringLiteral("KVFSServ.Application"), &kvfs).ok());
        }
        ModalScript script;
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
        // Plan can still be deleted here, because it is selected but not current. The same check
        // turns around after the double click, which shows that the button follows the change
        // without a new selection.
        EXPECT_TRUE(deleteEnabled(w));
        w.ListBoxClick();  // the double click
        EXPECT_EQ(iniValue(QStringLiteral("Profil")), QStringLiteral("Plan"));
        EXPECT_EQ(registryValue(), QStringLiteral("Plan"));
        EXPECT_EQ(w.CurrentName().trimmed(), QStringLiteral("Plan"));
        EXPECT_EQ(shownCurrent(w), QStringLiteral("Aktuelles Profil:\r\n") + w.CurrentName());
        EXPECT_FALSE(deleteEnabled(w));
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("PBOK"))->isEnabled());
        // The catalogue finds the new profile's table.
        EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0002"));
        // The server is given the table name and not the profile name "Plan".
        EXPECT_EQ(kvfs.opened, serverRuns ? QStringList{"KVNT0002"} : QStringList{});
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
}

// The wait for the designation server's answer serves other calls, one of which may close the
// window: nothing of the window is touched afterwards, and the profile stays current.
TEST_F(ObjectProfiles, MakingCurrentEndsWhenTheWindowClosedDuringTheWaitForTheServer) {
    freshData();
    addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
    writeRegistry(QStringLiteral("Standard"));
    FakeDesignationServer kvfs;
    platform::com::LocalServer bus(QStringList{QStringLiteral("kvfs")});
    ASSERT_TRUE(bus.registerClass(QStringLiteral("KVFSServ.Application"), &kvfs).ok());
    ModalScript script;
    // Created with new because the callback deletes it; an object on the stack would be destroyed
    // twice. The QPointer turns null on destruction, which is how the test sees that the window is
    // gone.
    QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
    ASSERT_TRUE(w->selectProfile(QStringLiteral("Plan")));
    kvfs.meanwhile = [&] { delete w.data(); };
    w->PBAKTUELL();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(kvfs.opened, QStringList{"KVNT0002"});
    EXPECT_EQ(registryValue(), QStringLiteral("Plan"));
}

// The settings file as a Windows editor's "Unicode" save leaves it (UTF-16 with its mark) takes
// the current profile in UTF-16; a settings file that holds no settings (binary data) is never
// written: making a profile current is refused, naming the file and why, and both stores stay.
TEST_F(ObjectProfiles, MakingAProfileCurrentWritesTheSettingsFileInItsEncodingOrNotAtAll) {
    const auto utf16le = [](const QString& text) { return testing_env::utf16WithMark(text); };
    // The binary content is built with an explicit length of 18, that is 8 leading bytes and 10
    // for "[System]" with its line end. Without the length it would stop at the first zero byte.
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;  // empty: the file stays as it was and the choice is refused
    } cases[] = {
        {"UTF-16", utf16le(QStringLiteral("[System]\r\nLogging=0\r\nProfil=Standard\r\n")),
         utf16le(QStringLiteral("[System]\r\nLogging=0\r\nProfil=Plan\r\n"))},
        {"binary", QByteArray("MZ\x90\x00\x03\x00\x00\x00[System]\r\n", 18), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshData();
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
        writeRegistry(QStringLiteral("Standard"));
        // Replaces the settings file before the window is built, so that both opening the window
        // and the later command meet the prepared content.
        ASSERT_TRUE(testing_env::writeFile(path(QStringLiteral("Korvalin.INI")), c.before));
        ModalScript script;
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
        w.ListBoxClick();
        QFile file(path(QStringLiteral("Korvalin.INI")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        const auto boxes = script.requests(ModalKind::MessageBox);
        // A filled "after" marks the case that must succeed without a box. The checks below this
        // branch are for the refusal only.
        if (!c.after.isEmpty()) {
            EXPECT_EQ(now, c.after);
            EXPECT_EQ(registryValue(), QStringLiteral("Plan"));
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(now, c.before);
        EXPECT_EQ(registryValue(), QStringLiteral("Standard"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Das aktuelle Objektprofil Plan konnte nicht gespeichert werden.\r\n"
                                                "Die Einstellungsdatei Korvalin.INI kann nicht gelesen werden: Die "
                                                "Datei enthält Binärdaten. Sie wird nicht verändert."));
    }
}

// The question's loop serves a call that closes the window (and with it its list): nothing is
// deleted of the profile the question named, and nothing of the window is touched.
TEST_F(ObjectProfiles, DeletingStopsWhenTheWindowClosedDuringTheQuestion) {
    freshData();
    for (const char* ext : {".DBF", ".FPT"})
        ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, "KVNT0001" + QString(ext)));
    addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0001"));
    QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
    ASSERT_TRUE(w->selectProfile(QStringLiteral("Plan")));
    ModalScript script;
    // The callback runs while the question is still open, so PBLOESCHEN gets its Yes back after
    // the window and its list have been destroyed.
    script.push(platform::gui::ModalAnswer::button(IDYES, [&] {
        w->close();
        delete w.data();
    }));
    w->PBLOESCHEN();
    EXPECT_TRUE(w.isNull());
    // Only the question itself may have been asked; a second box would mean that the command went
    // on after the window had gone.
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(profileRow(QStringLiteral("Plan")).has_value());
    EXPECT_TRUE(onDisk(QStringLiteral("KVNT0001.DBF")));
}

// The profile and join dialogs' loops serve a call that closes the window, which takes the
// dialog along: as after "Abbrechen", no profile is made, renamed or joined.
TEST_F(ObjectProfiles, NewAndSettingsStopWhenTheWindowClosedDuringTheDialog) {
    for (const char* member : {"PBNEU", "PBEINSTELL", "PBJOIN"}) {
        SCOPED_TRACE(member);
        freshData();
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, "KVNT0001" + QString(ext)));
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0001"));
        QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
        ASSERT_TRUE(w->selectProfile(QStringLiteral("Plan")));
        ModalScript script;
        script.pushDialog([&](QDialog* d) {
            // The join dialog has no name field, hence the test for null. In the other two the
            // typed name makes sure that a command that carried on would leave a visible trace.
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("SLENAME"))) name->setText("Neu");
            // The dialog goes together with the window, so d must not be used after this line.
            delete w.data();
        });
        // Wrapped in QByteArray to compare the text; comparing the bare pointers would depend on
        // whether equal literals share one address.
        if (QByteArray(member) == "PBNEU")
            w->PBNEU();
        else if (QByteArray(member) == "PBEINSTELL")
            w->PBEINSTELL();
        else
            w->PBJOIN();
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(profileRow(QStringLiteral("Plan")).has_value());
        EXPECT_FALSE(profileRow(QStringLiteral("Neu")).has_value());
    }
}

// The row goes on Yes, but the files go only if the table is a generated one that no other row
// names. A row pointing at KVNT therefore disappears while the master stays, and a table shared
// with "Kopie" stays for that row.
TEST_F(ObjectProfiles, DeletingErasesOnlyThatProfilesOwnTable) {
    struct Case {
        const char* name;
        QString datei;  // the row's DATEI
        int answer;     // to the question
        bool rowGone;
        bool filesGone;
        bool sharedByAnother;  // another row names the same table
    } cases[] = {
        {"Yes deletes row and table", QStringLiteral("KVNT0001"), IDYES, true, true, false},
        {"No keeps both", QStringLiteral("KVNT0001"), IDNO, false, false, false},
        {"a table another row names stays", QStringLiteral("KVNT0001"), IDYES, true, false, true},
        {"a row edited to name the master keeps the master", QStringLiteral("KVNT"), IDYES, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData();
        // For KVNT the files are already there as the master, and copying KVNT0000 over them would
        // change the very file whose hash is compared later.
        if (c.datei != QLatin1String("KVNT"))
            for (const char* ext : {".DBF", ".FPT"})
                ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, c.datei + ext));
        addProfile(QStringLiteral("Plan"), c.datei);
        if (c.sharedByAnother) addProfile(QStringLiteral("Kopie"), c.datei);
        const QByteArray master = fileHash(QStringLiteral("KVNT.DBF"));
        const QByteArray standard = fileHash(QStringLiteral("KVNT0000.DBF"));
        ModalScript script;
        script.pushButton(c.answer);
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
        w.PBLOESCHEN();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Profil löschen"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Wollen Sie das Profil Plan\r\nwirklich löschen?"));
        // The second button is the default, which is No in a Yes/No box, so pressing Enter without
        // reading does not delete anything.
        EXPECT_EQ(boxes[0].style,
                  platform::gui::MB_YESNO | platform::gui::MB_ICONEXCLAMATION | platform::gui::MB_DEFBUTTON2);
        EXPECT_EQ(profileRow(QStringLiteral("Plan")).has_value(), !c.rowGone);
        EXPECT_EQ(itemTexts(w).contains(QStringLiteral("Plan")), !c.rowGone);
        // In the master case the files are covered by the hash comparison below, which is stricter
        // than asking whether they exist.
        if (c.datei != QLatin1String("KVNT")) {
            EXPECT_EQ(onDisk(c.datei + ".DBF"), !c.filesGone);
            EXPECT_EQ(onDisk(c.datei + ".FPT"), !c.filesGone);
        }
        EXPECT_EQ(fileHash(QStringLiteral("KVNT.DBF")), master);
        EXPECT_EQ(fileHash(QStringLiteral("KVNT0000.DBF")), standard);
        // Once the selected row is gone the selection must move to a remaining item, here
        // "Standard", which is also the current profile.
        if (c.rowGone)
            EXPECT_EQ(w.findChild<QListWidget*>(QStringLiteral("LSTPROFILE"))->currentItem()->text().trimmed(),
                      QStringLiteral("Standard"));
    }
}

// Two rows of one name (left by an earlier version): "Löschen" and "Einstellungen.." act on the
// row of the item chosen, found by its table, and the rename of one to the other's name is
// refused.
TEST_F(ObjectProfiles, TwoRowsOfOneNameAreEachReachedByTheItemChosen) {
    freshData();
    for (const char* base : {"KVNT0001", "KVNT0002"})
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QString::fromLatin1(base) + ext));
    addProfile(QStringLiteral("Gleich1"), QStringLiteral("KVNT0001"));
    addProfile(QStringLiteral("Gleich1"), QStringLiteral("KVNT0002"));
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    auto* list = w.findChild<QListWidget*>(QStringLiteral("LSTPROFILE"));
    // Selects by the table stored as the item's user data. selectProfile goes by name and could
    // not choose between two items called "Gleich1".
    const auto selectTable = [&](const QString& base) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == base) list->setCurrentRow(i);
    };
    // The second row's description, changed through its own item.
    selectTable(QStringLiteral("KVNT0002"));
    // The name is typed unchanged, and no box may follow although another row bears it too:
    // keeping one's own name is not a rename.
    script.pushDialog(typeProfile(QStringLiteral("Gleich1"), QStringLiteral("die zweite")));
    w.PBEINSTELL();
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    {
        // A separate view of the profile list reads the rows back, independent of where the
        // window's own list stands. Its block closes it before the deletion starts.
        dbObjProf rows;
        ASSERT_TRUE(rows.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0002"; }));
        EXPECT_EQ(rows.FieldGet("INFO").textValue(), QStringLiteral("die zweite"));
        ASSERT_TRUE(rows.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0001"; }));
        EXPECT_TRUE(rows.FieldGet("INFO").textValue().isEmpty());
    }
    // Deleted through its own item, the second row goes with its table; the first stays whole.
    selectTable(QStringLiteral("KVNT0002"));
    script.pushButton(IDYES);
    w.PBLOESCHEN();
    dbObjProf rows;
    EXPECT_FALSE(rows.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0002"; }));
    EXPECT_TRUE(rows.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0001"; }));
    EXPECT_FALSE(onDisk(QStringLiteral("KVNT0002.DBF")));
    EXPECT_TRUE(onDisk(QStringLiteral("KVNT0001.DBF")));
}

// The current profile is stored by its name, which every reader resolves to the first row of
// it: the second of two rows of one name is refused as current, shows its own description, and
// a rename of it leaves the first one current.
TEST_F(ObjectProfiles, OfTwoRowsOfOneNameOnlyTheOneTheNameFindsBecomesCurrent) {
    freshData();
    for (const char* base : {"KVNT0001", "KVNT0002"})
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QString::fromLatin1(base) + ext));
    addProfile(QStringLiteral("Gleich1"), QStringLiteral("KVNT0001"), QStringLiteral("die erste"));
    addProfile(QStringLiteral("Gleich1"), QStringLiteral("KVNT0002"), QStringLiteral("die zweite"));
    writeRegistry(QStringLiteral("Standard"));
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    auto* list = w.findChild<QListWidget*>(QStringLiteral("LSTPROFILE"));
    const auto selectTable = [&](const QString& base) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == base) list->setCurrentRow(i);
    };
    auto* info = w.findChild<QLabel*>(QStringLiteral("FTINFO"));
    selectTable(QStringLiteral("KVNT0002"));
    // A lookup by name would show "die erste" here, so this text proves that the description is
    // read from the row of the chosen item.
    EXPECT_EQ(info->text(), QStringLiteral("die zweite"));
    w.PBAKTUELL();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(
        script.requests(ModalKind::MessageBox).front().text.contains(QStringLiteral("mehreren Objektprofilen")));
    EXPECT_EQ(registryValue(), QStringLiteral("Standard"));
    EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0000"));
    EXPECT_EQ(w.CurrentName().trimmed(), QStringLiteral("Standard"));
    // The first row is the one the stored name finds: it becomes current.
    selectTable(QStringLiteral("KVNT0001"));
    EXPECT_EQ(info->text(), QStringLiteral("die erste"));
    w.PBAKTUELL();
    // The script keeps counting across commands, so a total that is still 1 means that this
    // command raised no box.
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0001"));
    // Renaming the second row does not carry the current profile over to it.
    selectTable(QStringLiteral("KVNT0002"));
    // The second row bears the current name but is not the current profile. Its rename must not
    // store "Gleich2", or the current table would change from KVNT0001 to KVNT0002.
    script.pushDialog(typeProfile(QStringLiteral("Gleich2"), QStringLiteral("die zweite")));
    w.PBEINSTELL();
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(registryValue(), QStringLiteral("Gleich1"));
    EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0001"));
    EXPECT_EQ(w.CurrentName().trimmed(), QStringLiteral("Gleich1"));
}

// A rename to a name another row holds once blanks and case go is refused; the row keeps its name.
TEST_F(ObjectProfiles, ARenameToAnotherRowsNameInOtherBlanksIsRefused) {
    freshData();
    addProfile(QStringLiteral("Plan A"), QStringLiteral("KVNT0001"));
    addProfile(QStringLiteral("Plan B"), QStringLiteral("KVNT0002"));
    for (const char* typed : {"Plan A ", "PLAN A", "  plan a"}) {
        SCOPED_TRACE(typed);
        ModalScript script;
        script.pushDialog(typeProfile(QString::fromUtf8(typed), QString()));
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan B")));
        w.PBEINSTELL();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Der Name '") + QString::fromUtf8(typed).trimmed() +
                                     QStringLiteral("' ist bereits vergeben!"));
        EXPECT_TRUE(profileRow(QStringLiteral("Plan B")).has_value());
    }
}

// A profile another workstation deleted since the list was filled is not made current: the
// user is told, and both stores keep the profile they named.
TEST_F(ObjectProfiles, AProfileDeletedElsewhereIsNotMadeCurrent) {
    freshData();
    addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0001"));
    writeRegistry(QStringLiteral("Standard"));
    ModalScript script;
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
    {
        // A second view of the list plays the other workstation. The row is locked before it is
        // deleted and then committed; leaving the block closes the view before the window
        // continues.
        dbObjProf other;
        ASSERT_TRUE(other.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0001"; }));
        ASSERT_TRUE(other.RLock());
        ASSERT_TRUE(other.Delete() && other.Commit());
    }
    w.PBAKTUELL();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe das Profil Plan nicht gefunden!"));
    EXPECT_EQ(registryValue(), QStringLiteral("Standard"));
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("PBOK"))->isEnabled());
}

// A row another workstation holds locked is not deleted, and the user is told so; row and table stay.
TEST_F(ObjectProfiles, ARowHeldElsewhereIsNotDeletedAndTheUserIsTold) {
    freshData();
    for (const char* ext : {".DBF", ".FPT"})
        ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QStringLiteral("KVNT0001") + ext));
    addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0001"));
    dbObjProf other;
    ASSERT_TRUE(other.Locate([](MyServer& t) { return t.FieldGetTrim("DATEI") == u"KVNT0001"; }));
    ASSERT_TRUE(other.RLock());
    ModalScript script;
    script.pushButton(IDYES);
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Plan")));
    w.PBLOESCHEN();
    const auto boxes = script.requests(ModalKind::MessageBox);
    // The first box is the question, answered with Yes, and the second the refusal. The size has
    // to be certain before boxes[1] is read.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Profil löschen"));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Ich kann das Profil Plan nicht löschen!")))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(profileRow(QStringLiteral("Plan")).has_value());
    EXPECT_TRUE(itemTexts(w).contains(QStringLiteral("Plan")));
    EXPECT_TRUE(onDisk(QStringLiteral("KVNT0001.DBF")));
}

// Protection ignores case: "STANDARD" is covered like "Standard", and "PLAN" counts as current
// while the registry says "Plan". In the two passes without a row "Plan", the window shows
// Standard after a warning.
TEST_F(ObjectProfiles, TheCurrentProfileAndStandardCannotBeDeleted) {
    for (const char* name : {"Standard", "STANDARD", "Plan", "PLAN"}) {
        SCOPED_TRACE(name);
        freshData();
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QStringLiteral("KVNT0001") + ext));
        addProfile(QString::fromUtf8(name), QStringLiteral("KVNT0001"));
        writeRegistry(QStringLiteral("Plan"));
        ModalScript script;
        // A Yes stands ready, so if the command did ask, the deletion would go through and the
        // checks on row and file would fail.
        script.pushButton(IDYES);
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QString::fromUtf8(name)));
        EXPECT_FALSE(deleteEnabled(w));
        script.clearRequests();  // where "Plan" is not listed, the opening said so
        // The command is called directly, past the disabled button, so the check inside it is
        // tested and not just the state of the button.
        w.PBLOESCHEN();          // reached by name all the same
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
        EXPECT_TRUE(profileRow(QString::fromUtf8(name)).has_value());
        EXPECT_TRUE(onDisk(QStringLiteral("KVNT0001.DBF")));
    }
}

// Only the whole name protects: an imported "Standard1" or a "Planung" beside the current "Plan"
// can be deleted like any other profile.
TEST_F(ObjectProfiles, ANameThatOnlyBeginsLikeAProtectedOneCanBeDeleted) {
    for (const char* name : {"Standard1", "STANDARD alt", "Planung"}) {
        SCOPED_TRACE(name);
        freshData();
        for (const char* ext : {".DBF", ".FPT"})
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + ext, QStringLiteral("KVNT0001") + ext));
        addProfile(QString::fromUtf8(name), QStringLiteral("KVNT0001"));
        addProfile(QStringLiteral("Plan"), QStringLiteral("KVNT0002"));
        writeRegistry(QStringLiteral("Plan"));
        ModalScript script;
        script.pushButton(IDYES);
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QString::fromUtf8(name)));
        EXPECT_TRUE(deleteEnabled(w));
        w.PBLOESCHEN();
        EXPECT_FALSE(profileRow(QString::fromUtf8(name)).has_value());
        EXPECT_FALSE(onDisk(QStringLiteral("KVNT0001.DBF")));
        EXPECT_TRUE(profileRow(QStringLiteral("Plan")).has_value());
    }
}

// Names are compared trimmed, without regard to case and as a whole: " planung " meets Planung,
// while "Plan" does not. A blank name is refused in the same words, with an empty name between the
// quotes.
TEST_F(ObjectProfiles, RenamingRefusesANameAnotherRowHasAndKeepsTheCurrentOneCurrent) {
    // A null typed keeps the text the dialog opened with, which differs from the " " of the
    // empty-name case. For "Standard" the typed name is ignored because its field is disabled, yet
    // the description is stored.
    struct Case {
        const char* name;
        const char* selected;
        QString typed;  // null: the field as it was
        bool refused;
        const char* storedAfter;  // the row's name afterwards
    } cases[] = {
        {"untouched is no clash", "Ufer", QString(), false, "Ufer"},
        {"a new name", "Ufer", QStringLiteral("Ufer Süd"), false, "Ufer Süd"},
        {"the name of another row, in other letters", "Ufer", QStringLiteral(" planung "), true, "Ufer"},
        {"Standard in capitals", "Ufer", QStringLiteral("STANDARD"), true, "Ufer"},
        {"a name another row begins with is no clash", "Ufer", QStringLiteral("Plan"), false, "Plan"},
        {"the empty name", "Ufer", QStringLiteral(" "), true, "Ufer"},
        {"Standard keeps its name", "Standard", QStringLiteral("Anders"), false, "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshData();
        addProfile(QStringLiteral("Planung"), QStringLiteral("KVNT0001"));
        addProfile(QStringLiteral("Ufer"), QStringLiteral("KVNT0002"));
        writeRegistry(QStringLiteral("Ufer"));
        ModalScript script;
        bool nameFieldEnabled = true;
        // Captures by reference are fine here, because the function runs inside PBEINSTELL, while
        // c and nameFieldEnabled still exist.
        script.pushDialog([&](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("SLENAME"));
            nameFieldEnabled = edit->isEnabled();
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Profil ändern"));
            // Builds the usual typing function and calls it at once with this dialog, after the
            // title and the state of the field have been checked.
            typeProfile(c.typed.isNull() ? edit->text() : c.typed, QStringLiteral("neu beschrieben"))(d);
        });
        WDTAOBJEKTPROFIL w(nullptr);
        ASSERT_TRUE(w.selectProfile(QString::fromUtf8(c.selected)));
        w.PBEINSTELL();
        EXPECT_EQ(nameFieldEnabled, QByteArray(c.selected) != "Standard");
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektprofil-Eigenschaften"));
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Der Name '") + c.typed.trimmed() + QStringLiteral("' ist bereits vergeben!"));
        }
        const auto row = profileRow(QString::fromUtf8(c.storedAfter));
        ASSERT_TRUE(row.has_value());
        // A refusal drops the whole entry: the new description is not stored either, so the row is
        // exactly as it was.
        EXPECT_EQ(row->info, c.refused ? QString() : QStringLiteral("neu beschrieben"));
        if (QByteArray(c.selected) == "Ufer") {
            // Whatever its name now, the profile stays current, in both stores.
            EXPECT_EQ(registryValue(), QString::fromUtf8(c.storedAfter));
            // Only the registry was set to "Ufer" at the start. The settings file agrees even in
            // the refused cases because opening the window brought it in line.
            EXPECT_EQ(iniValue(QStringLiteral("Profil")), QString::fromUtf8(c.storedAfter));
            EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0002"));
            EXPECT_EQ(w.CurrentName().trimmed(), QString::fromUtf8(c.storedAfter));
        }
    }
}

// The current profile renamed while the user's settings cannot take its new name: it keeps its
// old name, under which the settings still find it, and the box says why; it stays current.
TEST_F(ObjectProfiles, ACurrentProfileWhoseNewNameTheSettingsCannotTakeKeepsItsName) {
    freshData();
    addProfile(QStringLiteral("Ufer"), QStringLiteral("KVNT0002"));
    writeRegistry(QStringLiteral("Ufer"));
    ModalScript script;
    script.pushDialog(typeProfile(QStringLiteral("Ufer Süd"), QStringLiteral("neu beschrieben")));
    WDTAOBJEKTPROFIL w(nullptr);
    ASSERT_TRUE(w.selectProfile(QStringLiteral("Ufer")));
    // The user's hive cannot be written while its lock is no file.
    namespace reg = platform::registry;
    // A directory in the place of the lock file keeps the lock from being taken, so writes to the
    // user's settings fail. This comes after the window is built, because opening it may have to
    // write a store as well.
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    // An ordinary lock file left by an earlier write would be in the way of mkpath, so it is
    // removed first.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    w.PBEINSTELL();
    // Cleared right after the command and ahead of the checks, so that a failing ASSERT cannot end
    // the test with the directory still there.
    ASSERT_TRUE(QDir().rmdir(lock));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektprofil-Eigenschaften"));
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Das aktuelle Objektprofil Ufer Süd konnte nicht gespeichert werden.\r\n")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Das Profil behält seinen Namen Ufer.")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(profileRow(QStringLiteral("Ufer")).has_value());
    EXPECT_FALSE(profileRow(QStringLiteral("Ufer Süd")).has_value());
    EXPECT_EQ(registryValue(), QStringLiteral("Ufer"));
    EXPECT_EQ(GetCurrentProfile(), QStringLiteral("KVNT0002"));
    EXPECT_EQ(w.CurrentName().trimmed(), QStringLiteral("Ufer"));
    EXPECT_EQ(w.findChild<QListWidget*>(QStringLiteral("LSTPROFILE"))->currentItem()->text().trimmed(),
              QStringLiteral("Ufer"));
}

// A profile the user's settings cannot take as the current one is told in a box, whose loop may
// serve a call that closes the window: nothing of the window is touched afterwards, and the
// settings keep the profile they named.
TEST_F(ObjectProfiles, MakingCurrentEndsWhenTheWindowClosedDuringTheRefusal) {
    freshData();
    addProfile(QStringLiteral("Ufer"), QStringLiteral("KVNT0002"));
    QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
    ASSERT_TRUE(w->selectProfile(QStringLiteral("Ufer")));
    // Read after the window was built, since opening it may already have written the store. This
    // is the value the refused command has to leave.
    const QString before = registryValue();
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    ModalScript script;
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] { delete w.data(); }));
    w->PBAKTUELL();
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(registryValue(), before);
}

// The same refusal after the user's double click on the profile: the list is then inside its own
// signal when the window goes, and Qt's code of the list after the signal must find it still
// there. It goes afterwards.
TEST_F(ObjectProfiles, TheListOutlivesItsDoubleClickWhenTheWindowClosedDuringTheRefusal) {
    freshData();
    addProfile(QStringLiteral("Ufer"), QStringLiteral("KVNT0002"));
    QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
    ASSERT_TRUE(w->selectProfile(QStringLiteral("Ufer")));
    // The window has to be shown so that the list is laid out and the rectangle of the item gives
    // a point the mouse events can hit.
    w->show();
    auto* list = w->findChild<QListWidget*>(QStringLiteral("LSTPROFILE"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->currentItem(), nullptr);
    const QPoint at = list->visualItemRect(list->currentItem()).center();
    const QPointer<QListWidget> seen(list);
    bool aliveInTheBox = false;
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    ModalScript script;
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
        delete w.data();
        // Noted straight after the window is deleted, while the signal of the list is still on the
        // call stack. Looking only at the end would not tell when the list went.
        aliveInTheBox = !seen.isNull();
    }));
    // A double click as the user makes it: the press, then the second click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QDir().rmdir(lock));
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u) << "the profile was not refused";
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(aliveInTheBox) << "the list went with its window inside its own signal";
    // Deferred deletes normally wait for the event loop, which the test does not run. This call
    // delivers them for whatever object has one pending, and only afterwards may the list be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << "the list outlived its window";
}

// The box that tells a renamed current profile kept its old name may serve a call that closes
// the window: nothing of the window is touched afterwards, the profile keeps its name.
TEST_F(ObjectProfiles, RenamingTheCurrentProfileEndsWhenTheWindowClosedDuringTheRefusal) {
    freshData();
    addProfile(QStringLiteral("Ufer"), QStringLiteral("KVNT0002"));
    writeRegistry(QStringLiteral("Ufer"));
    QPointer<WDTAOBJEKTPROFIL> w = new WDTAOBJEKTPROFIL(nullptr);
    ASSERT_TRUE(w->selectProfile(QStringLiteral("Ufer")));
    ModalScript script;
    script.pushDialog(typeProfile(QStringLiteral("Ufer Süd"), QString()));
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] { delete w.data(); }));
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    w->PBEINSTELL();
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_TRUE(w.isNull());
    // Counts message boxes only; the name dialog before it is recorded under a different kind.
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(profileRow(QStringLiteral("Ufer")).has_value());
    EXPECT_EQ(registryValue(), QStringLiteral("Ufer"));
}

// Checks the fixed parts that users and other code rely on: titles, control numbers, captions and
// tips. The second constructor argument selects the title of the name dialog: 1 gives "Profil
// erstellen", 3 plain "Profil".
TEST_F(ObjectProfiles, TheShellCommandOpensTheManagerAndTheNameDialogHasItsLayout) {
    freshData();
    ModalScript script;
    WDLGNEUESPROFIL create(nullptr, 1);
    EXPECT_EQ(create.windowTitle(), QStringLiteral("Profil erstellen"));
    WDLGNEUESPROFIL other(nullptr, 3);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Profil"));
    other.PROFILNAME(QStringLiteral("Standardalt"));
    EXPECT_TRUE(other.findChild<QLineEdit*>(QStringLiteral("SLENAME"))->isEnabled()) << "a profile of its own";
    // Trailing blanks do not hide the reserved name: "Standard  " locks the field just as
    // "Standard" would, while "Standardalt" above leaves it open. The next call shows that setting
    // another name still works afterwards.
    other.PROFILNAME(QStringLiteral("Standard  "));
    EXPECT_FALSE(other.findChild<QLineEdit*>(QStringLiteral("SLENAME"))->isEnabled());
    other.PROFILNAME(QStringLiteral("Plan  "));
    EXPECT_EQ(other.PROFILNAME(), QStringLiteral("Plan  ")) << "read back untrimmed";
    EXPECT_EQ(create.findChild<QLineEdit*>(QStringLiteral("SLENAME"))->toolTip(),
              QStringLiteral("Name des neuen Objektprofils"));
    create.show();
    platform::gui::saveScreenshot(&create, QStringLiteral("WDLGNEUESPROFIL"));

    WDTAOBJEKTPROFIL w(nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Objektprofile verwalten"));
    // The numbers run from 103 to 110 without a gap. An ampersand in a caption marks the letter
    // that works with Alt, so moving it changes the keyboard access and fails the comparison.
    struct Control {
        const char* name;
        int id;
        const char* caption;
        const char* tip;
    } controls[] = {
        {"PBNEU", 103, "&Kopieren...", "Neues Profil auf Basis des markierten Profils erstellen"},
        {"PBAKTUELL", 104, "&Aktuell", "Markiertes Profil als aktuelles Profil setzen"},
        {"PBEINSTELL", 105, "&Einstellungen..", "Einstellungen des markierten Profils ändern"},
        {"PBLOESCHEN", 106, "&Löschen", "markiertes Profil löschen"},
        {"PBEXPORT", 107, "E&xportieren...", "Markiertes Profil exportieren"},
        {"PBIMPORT", 108, "&Importieren...", "Neues Profil importieren"},
        {"PBOK", 109, "Beenden", "Verwaltung der Objektprofile beenden"},
        {"PBJOIN", 110, "Ab&gleichen...", "Daten aus zwei Objektprofilen abgleichen"},
    };
    for (const Control& c : controls) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(platform::gui::controlId(b), c.id);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
    }
    // The list's value is the table of the selected row and not its name. With nothing stored,
    // "Standard" is selected on opening, hence KVNT0000.
    EXPECT_EQ(w.LSTPROFILE(), QStringLiteral("KVNT0000"));
}
