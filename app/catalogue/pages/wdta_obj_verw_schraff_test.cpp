/*
 * Drives the hatch page inside an open catalogue window and checks what reaches the record's
 * fields, the edits, the previews and the message boxes. A test opens its designations with
 * openPage, usually moves to one with select, and then works the controls by name; chooseFile and
 * takePattern stand for the two lists. Two directories, A and B, make up the support path and hold
 * pattern files of known content. The colour chooser and the generator starter are static, so the
 * fixture puts them back after a test. A ModalScript has to exist before the step whose boxes or
 * beeps it is to record.
 */
#include "app/catalogue/pages/wdta_obj_verw_schraff.h"

#include "app/catalogue/pages/page_test_support.h"

#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

// Two patterns with a comment line between them. KREUZ has a description and LINIEN an empty one
// after its comma, so both forms of a list entry occur: "KREUZ (Kreuzschraffur)" and plain
// "LINIEN".
const QByteArray kPlan =
    "*KREUZ,Kreuzschraffur\r\n0,0,0,0,3\r\n90,0,0,0,3\r\n;; Kommentar\r\n*LINIEN,\r\n0,0,0,0,2\r\n";
// Holds one pattern that kPlan does not have, so the pattern list alone shows whether A's or B's
// file of the same name was read.
const QByteArray kOther = "*ZIEGEL,Mauerwerk\r\n0,0,0,0,6\r\n90,0,0,6,6,6,-6\r\n";

// Keeps the page pointer and the two directories for one test. The page belongs to the window, so
// after window.reset() the pointer is stale until openPage sets it again; tests that loop over
// cases reset and reopen in that order.
class HatchPage : public page_testing::PageFixture {
protected:
    // The choosers set by tests capture local variables by reference and are held in static
    // storage, so one left in place would refer to variables that are gone. Setting an empty
    // function drops them before the base fixture takes down the rest.
    void TearDown() override {
        wdtaObjVerwSchraff::setHatchColourChooser({});
        wdtaObjVerwSchraff::setHatchGeneratorStarter({});
        PageFixture::TearDown();
    }
    // Opens the hatch page over designations given as CODE_NR|FLAECHE|MODE|HPNAME|HPNAME_F|HPCOLOR|HPCOLOR_F.
    void openPage(const QStringList& rows, bool withControl = true, const QByteArray& langInA = {}) {
        // The control is registered before the window opens, so that a page built with the window
        // can find it and create its previews. Passing false skips just this step and does not
        // undo an earlier registration.
        if (withControl) ASSERT_TRUE(registerHatchPatternControl().ok());
        std::vector<std::pair<QString, QByteArray>> inA = {{"PLAN.PAT", kPlan}, {"notes.txt", "x"}};
        if (!langInA.isEmpty()) inA.emplace_back("LANG.PAT", langInA);
        a = directory("A", inA);
        // B repeats A's file name in lower case. A page that told files apart by name without case
        // would merge the two or read the wrong one.
        b = directory("B", {{"plan.pat", kOther}, {"MAUER.PAT", kOther}});
        supportPath = a + ";" + b;
        open(QStringLiteral("SCHRAFFUR"), QStringLiteral("CODE_NR|FLAECHE|MODE|HPNAME|HPNAME_F|HPCOLOR|HPCOLOR_F"),
             rows);
        // The cast gives null if page 5 is another page, so a changed page order stops here and
        // not in a later, less telling expectation.
        page = dynamic_cast<wdtaObjVerwSchraff*>(window->Page(5));
        ASSERT_NE(page, nullptr);
    }
    // Finds a file by its shown name, with case, and its directory, without case: "PLAN.PAT" and
    // "plan.pat" are different rows, while the spelling of the directory does not matter. An
    // entry's value is the directory with its closing backslash. A file that is not listed gives
    // -1.
    int fileRow(const QString& text, const QString& dir) const {
        const auto files = page->files();
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].text == text && files[i].value.compare(dir + "\\", Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }
    // Moves the current row as a selection does. Qt signals a change only when the row differs
    // from the present one, so choosing the same row twice does not read the file again.
    void chooseFile(int row) { control<QListWidget>("LSTFILES")->setCurrentRow(row); }
    // Looks the pattern up by the value the item carries, since the shown text may have the
    // description added. The signal is sent by hand in place of a double click or Enter, and the
    // page has handled it by the time emit returns. A name that is not listed is reported as a
    // failure, without ending the calling test.
    void takePattern(const QString& name) {
        auto* list = control<QListWidget>("LSTMUSTER");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name) {
                list->setCurrentRow(i);
                emit list->itemActivated(list->item(i));
                return;
            }
        ADD_FAILURE() << "no pattern " << name.toStdString();
    }
    bool checked(const QString& radio) const { return control<QRadioButton>(radio)->isChecked(); }

    wdtaObjVerwSchraff* page = nullptr;
    QString a, b;
};

// Covers the file list from building to refresh. The three expected entries are A's PLAN.PAT and
// B's two files; the same name in two directories gives two rows, and the chosen file's full path
// must come from the row's own directory.
TEST_F(HatchPage, ListsEveryPatternFileOfTheSupportPathEachWithItsOwnDirectory) {
    openPage({"1001|1|HA_HA|KREUZ,_N||  1|"});
    const auto files = page->files();
    ASSERT_EQ(files.size(), 3u);  // notes.txt is none
    const int inA = fileRow("PLAN.PAT", a), inB = fileRow("plan.pat", b);
    ASSERT_GE(inA, 0);
    ASSERT_GE(inB, 0);
    EXPECT_GE(fileRow("MAUER.PAT", b), 0);
    // Counted again after the refresh below: listing the directories anew must not make the window
    // fetch its support path a second time.
    EXPECT_EQ(supportPathReads, 1);

    chooseFile(inA);
    EXPECT_EQ(page->chosenFile().compare(a + "\\PLAN.PAT", Qt::CaseInsensitive), 0);
    const auto fromA = page->patterns();
    ASSERT_EQ(fromA.size(), 2u);  // sorted by what they show
    EXPECT_EQ(fromA[0].text, "KREUZ (Kreuzschraffur)");
    EXPECT_EQ(fromA[0].value, "KREUZ");
    EXPECT_EQ(fromA[1].text, "LINIEN");
    chooseFile(inB);
    ASSERT_EQ(page->patterns().size(), 1u);
    EXPECT_EQ(page->patterns()[0].value, "ZIEGEL");

    // A file added while the window is open is listed after "Liste aktualisieren", with the
    // support path the window read when it opened.
    EXPECT_TRUE(testing_env::writeFile(platform::fs::nativePath(b + "\\NEU.PAT").value(), kOther));
    click("PBLISTE");
    EXPECT_EQ(page->files().size(), 4u);
    EXPECT_EQ(supportPathReads, 1);
}

// Follows one taken pattern into its three places, the record field, the edit and the preview, and
// checks that the version that is not the target keeps its name.
TEST_F(HatchPage, TakingAPatternWritesNameStyleAndColourOfTheTargetVersion) {
    struct Case {
        const char* what;
        const char* target;
        const char* radio;  // pressed before, or ""
        const char* colourBefore;
        const char* wantName;
        const char* wantColour;
        const char* nameField;
        const char* colourField;
    };
    // The second case presses no radio on the name "LINIEN", which has no suffix, so no style is
    // set and the name is written with ",_O". An empty colour is filled with 255, while the "1"
    // already there stays, so taking a pattern does not overwrite a colour the user has chosen.
    const Case cases[] = {
        {"s/w normal", "RDBSW", "RDBNORMAL", "", "KREUZ,_N", "255", "HPNAME", "HPCOLOR"},
        {"s/w no radio", "RDBSW", "", "1", "KREUZ,_O", "1", "HPNAME", "HPCOLOR"},
        {"colour ignore", "RDBFARBE", "RDBIGNORE_F", "", "KREUZ,_I", "255", "HPNAME_F", "HPCOLOR_F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        // The single argument replaces both %1, so the s/w and the colour version start with the
        // same colour.
        openPage({QStringLiteral("1001|1|HA_HA|LINIEN|LINIEN|%1|%1").arg(c.colourBefore)});
        select("1001");
        click(c.target);
        // Brings the enabling of the controls in line with the target just clicked. A disabled Qt
        // button ignores a click, so the style radio of the new target version could otherwise
        // stay unpressed.
        window->CHKIMAGES();
        if (*c.radio) click(c.radio);
        chooseFile(fileRow("PLAN.PAT", a));
        takePattern("KREUZ");
        EXPECT_EQ(field(c.nameField).trimmed(), c.wantName);
        EXPECT_EQ(field(c.colourField).trimmed(), c.wantColour);
        EXPECT_EQ(control<QLineEdit>(c.nameField)->text(), c.wantName);
        // The field name is wrapped in std::string so that its characters are compared; comparing
        // two const char* directly would compare addresses.
        HatchPatternControl* preview = std::string(c.nameField) == "HPNAME" ? page->previewSw() : page->previewF();
        ASSERT_NE(preview, nullptr);
        // The preview is given the file and the pattern in one text, path first and then the name
        // in brackets, as in "...\PLAN.PAT(KREUZ)".
        EXPECT_EQ(preview->Pattern().compare(a + "\\PLAN.PAT(KREUZ)", Qt::CaseInsensitive), 0);
        EXPECT_EQ(preview->showing(), HatchPatternControl::Showing::Pattern);
        const char* other = std::string(c.nameField) == "HPNAME" ? "HPNAME_F" : "HPNAME";
        EXPECT_EQ(field(other).trimmed(), "LINIEN");
    }
}

// HPNAME and HPNAME_F are 40 wide: a name is taken with its style whole or refused aloud,
// never stored cut or without its style.
TEST_F(HatchPage, APatternNameThatLeavesNoRoomForItsStyleIsRefusedWhole) {
    // The style adds three characters, so 37 + 3 = 40 just fits, 38 + 3 = 41 is one too many, and
    // 45 is too long even without a style. The middle length matters most, as the bare name would
    // fit and only the style would be lost.
    const QString fits = QString(37, u'P'), noRoomForStyle = QString(38, u'Q'), tooLong = QString(45, u'R');
    const QByteArray lang = ("*" + fits + ",passt\r\n0,0,0,0,3\r\n*" + noRoomForStyle + ",ohne Stil\r\n0,0,0,0,3\r\n*" +
                             tooLong + ",zu lang\r\n0,0,0,0,3\r\n")
                                .toLatin1();
    struct Case {
        const char* what;
        QString name;
        const char* target;
        const char* nameField;
        bool taken;
    };
    const Case cases[] = {
        {"37 + style, s/w", fits, "RDBSW", "HPNAME", true},
        {"38 + style, s/w", noRoomForStyle, "RDBSW", "HPNAME", false},
        {"45, s/w", tooLong, "RDBSW", "HPNAME", false},
        {"38 + style, colour", noRoomForStyle, "RDBFARBE", "HPNAME_F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        openPage({"1001|1|HA_HA|LINIEN,_N|LINIEN,_N||"}, true, lang);
        select("1001");
        click(c.target);
        window->CHKIMAGES();
        // The field already ends in ",_N", so this press leaves its text as it was. It makes sure
        // a style is set, which makes the length to be stored the name plus three.
        click(std::string(c.nameField) == "HPNAME" ? "RDBNORMAL" : "RDBNORMAL_F");
        chooseFile(fileRow("LANG.PAT", a));
        HatchPatternControl* preview = std::string(c.nameField) == "HPNAME" ? page->previewSw() : page->previewF();
        ASSERT_NE(preview, nullptr);
        // Kept before the attempt, because a refusal must leave the preview on what it showed and
        // not move it to a pattern the record does not hold.
        const QString previewBefore = preview->Pattern();
        ModalScript script;
        takePattern(c.name);
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (c.taken) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(field(c.nameField).trimmed(), c.name + ",_N");
            EXPECT_EQ(control<QLineEdit>(c.nameField)->text(), c.name + ",_N");
            EXPECT_EQ(field(std::string(c.nameField) == "HPNAME" ? "HPCOLOR" : "HPCOLOR_F").trimmed(), "255");
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        // Named as the user sees the edit: by the caption beside it.
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Feld \"Muster\""))) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String("40"))) << boxes[0].text.toStdString();
        EXPECT_EQ(field(c.nameField).trimmed(), "LINIEN,_N");
        EXPECT_EQ(control<QLineEdit>(c.nameField)->text(), "LINIEN,_N");
        EXPECT_EQ(preview->Pattern(), previewBefore);
        // The colours started empty. Had the refused pattern got as far as the colour step, the
        // default 255 would stand here, so these two lines show that the refusal comes before
        // anything is written.
        EXPECT_EQ(field("HPCOLOR").trimmed(), "");
        EXPECT_EQ(field("HPCOLOR_F").trimmed(), "");
    }
}

// A text pasted into the bound pattern edit is taken whole or refused aloud, never cut to the
// edit's 40 characters; a paste that fits is written as typing is.
TEST_F(HatchPage, APasteLongerThanTheFieldIsRefusedNotCut) {
    // 45 characters and the style make 48. Cut at 40 the text would be a run of R without a style,
    // which looks like a valid name and would go unnoticed.
    const QString tooLong = QString(45, u'R') + ",_N";
    enum class Way { Keys, Menu };
    struct Case {
        const char* what;
        Way way;
        QString pasted;
        bool taken;
    };
    const Case cases[] = {
        {"Strg+V, too long", Way::Keys, tooLong, false},
        {"menu, too long", Way::Menu, tooLong, false},
        {"Strg+V, fits", Way::Keys, QStringLiteral("KREUZ,_I"), true},
        {"menu, fits", Way::Menu, QStringLiteral("KREUZ,_I"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        openPage({"1001|1|HA_HA|LINIEN,_N|||"});
        select("1001");
        auto* edit = control<QLineEdit>("HPNAME");
        ASSERT_NE(edit, nullptr);
        focus(edit);
        // With everything selected the paste replaces the old name. Without this "KREUZ,_I" would
        // be added to "LINIEN,_N" and the cases would test the joined text.
        edit->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        ModalScript script;
        // The two ways reach the edit differently, one as a key event and the other as an action
        // of the context menu, so a length check tied to the keys would miss the second.
        if (c.way == Way::Keys) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(edit, &menuEvent);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Found by its object name and not by its caption, so the test does not depend on the
            // language of the menu.
            QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            ASSERT_NE(paste, nullptr);
            paste->trigger();
            // Triggering the action from code does not close the popup. Left open it would still
            // be the active popup window in the next case.
            menu->close();
        }
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (c.taken) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(edit->text(), c.pasted);
            EXPECT_EQ(field("HPNAME").trimmed(), c.pasted);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        // The field is named by the caption beside the edit.
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Feld \"Muster\""))) << boxes[0].text.toStdString();
        EXPECT_EQ(edit->text(), "LINIEN,_N");
        EXPECT_EQ(field("HPNAME").trimmed(), "LINIEN,_N");
    }
}

// The mode's first half belongs to s/w and its second to colour: FL_HA hatches the colour version
// alone, while the target still points at s/w. Both name edits are then disabled, yet the lists go
// on working.
TEST_F(HatchPage, TheTargetListsStayUsableWhenOnlyTheOtherVersionIsHatched) {
    openPage({"1001|1|FL_HA|||3|"});
    select("1001");
    EXPECT_FALSE(enabled("RDBSW"));
    EXPECT_FALSE(enabled("HPNAME"));
    EXPECT_FALSE(enabled("HPNAME_F"));  // the target still points at s/w
    EXPECT_TRUE(enabled("LSTMUSTER"));
    chooseFile(fileRow("PLAN.PAT", a));
    takePattern("LINIEN");
    // The name goes into the s/w field although its edit is disabled, with ",_O" because no style
    // was set. The colour 3 is kept because it was not empty.
    EXPECT_EQ(field("HPNAME").trimmed(), "LINIEN,_O");
    EXPECT_EQ(field("HPCOLOR").trimmed(), "3");
    click("RDBFARBE");
    window->CHKIMAGES();
    EXPECT_TRUE(enabled("HPNAME_F"));
}

TEST_F(HatchPage, AStyleRadioReplacesTheSuffix) {
    struct Case {
        const char* before;
        const char* radio;
        const char* field;
        const char* after;
    };
    // The old suffix goes together with the blanks before it: "KREUZ  ,A" becomes "KREUZ" and then
    // "KREUZ,_N". An empty name is not a special case and ends as the bare suffix ",_I". The row
    // puts the same name into both versions, so the last case can use the colour field.
    const Case cases[] = {
        {"KREUZ,_N", "RDBIGNORE", "HPNAME", "KREUZ,_I"},
        {"KREUZ  ,A", "RDBNORMAL", "HPNAME", "KREUZ,_N"},
        {"", "RDBIGNORE", "HPNAME", ",_I"},
        {"LINIEN,_I", "RDBAUSSEN_F", "HPNAME_F", "LINIEN,_O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        window.reset();
        openPage({QStringLiteral("1001|1|HA_HA|%1|%1||").arg(c.before)});
        select("1001");
        if (std::string(c.field) == "HPNAME_F") {
            click("RDBFARBE");
            window->CHKIMAGES();
        }
        click(c.radio);
        EXPECT_EQ(field(c.field).trimmed(), c.after);
    }
}

TEST_F(HatchPage, LoadingPressesTheRecognisedStyleAndWritesNothing) {
    struct Case {
        const char* sw;
        const char* farb;
        const char* swRadio;    // "" none
        const char* farbRadio;  // "" none
    };
    // Upper and lower case do not matter, as "kreuz,_n" shows. The older forms without the
    // underscore count for s/w only: "KREUZ,A" presses RDBAUSSEN there, but the same text in the
    // colour field presses nothing, and neither does "KREUZ,N".
    const Case cases[] = {
        {"KREUZ,A", "KREUZ,_I", "RDBAUSSEN", "RDBIGNORE_F"},
        {"kreuz,_n", "KREUZ,A", "RDBNORMAL", ""},
        {"KREUZ,I", "KREUZ,_O", "RDBIGNORE", "RDBAUSSEN_F"},
        {"KREUZ", "", "", ""},
        {"", "KREUZ,N", "", ""},
    };
    QStringList rows;
    // The rows get the codes 1010 to 1014 and are visited in one window. The fourth record has no
    // style and follows one with RDBIGNORE pressed, so the page must also release radios, which an
    // exclusive group does not do by itself.
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows << QStringLiteral("10%1|1|HA_HF|%2|%3||").arg(i + 10).arg(cases[i].sw, cases[i].farb);
    openPage(rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.sw);
        select(QStringLiteral("10%1").arg(i + 10));
        for (const char* r : {"RDBIGNORE", "RDBAUSSEN", "RDBNORMAL"})
            EXPECT_EQ(checked(r), std::string(r) == c.swRadio) << r;
        for (const char* r : {"RDBIGNORE_F", "RDBAUSSEN_F", "RDBNORMAL_F"})
            EXPECT_EQ(checked(r), std::string(r) == c.farbRadio) << r;
        EXPECT_EQ(field("HPNAME").trimmed(), c.sw);
        // Checked after each move, because a page that wrote its recognised style back while
        // loading would mark the table as changed by mere browsing.
        EXPECT_FALSE(window->Table().Changed());
    }
}

// Without a suffix no radio may be pressed, not even RDBAUSSEN, although ",_O" is what a taken
// pattern gets when no style is set. That default belongs to the act of taking and must not show
// up on loading.
TEST_F(HatchPage, OpeningOnARecordWithoutSuffixChangesNoField) {
    openPage({"1001|1|HA_FL|KREUZ|||"}, false);
    select("1001");
    EXPECT_EQ(field("HPNAME").trimmed(), "KREUZ");
    EXPECT_FALSE(window->Table().Changed());
    EXPECT_FALSE(checked("RDBAUSSEN"));
}

// Tells three levels apart: controls for the page as a whole, the target radios, which depend on
// whether their version is hatched, and the controls of one version, which need that version to be
// both hatched and the target.
TEST_F(HatchPage, ControlsApplyOnlyToHatchedAreasAndTheTargetVersion) {
    struct Case {
        const char* code;
        const char* target;
        bool any;
        bool sw;
        bool farb;
        bool rdbsw;
        bool rdbfarbe;
    };
    const Case cases[] = {
        {"2001", "RDBSW", true, true, false, true, true},      // HA_HF, target s/w
        {"2001", "RDBFARBE", true, false, true, true, true},   // HA_HF, target colour
        {"2002", "RDBFARBE", true, false, true, false, true},  // FL_HF: s/w not hatched
        {"2003", "RDBSW", false, false, false, false, false},  // FL_FL
        {"2004", "RDBSW", false, false, false, false, false},  // a line
        {"2005", "RDBSW", false, false, false, false, false},  // a point
    };
    openPage({"2001|1|HA_HF|||", "2002|1|FL_HF|||", "2003|1|FL_FL|||", "2004|2|MARKI|||", "2005|3|PUNKT|||"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.target);
        select(c.code);
        // On designations without a hatch the target radios are disabled, so there is nothing to
        // press.
        if (c.any) click(c.target);
        window->CHKIMAGES();
        EXPECT_EQ(enabled("LSTFILES"), c.any);
        EXPECT_EQ(enabled("PBKVGEN"), c.any);
        EXPECT_EQ(enabled("OLEHATCH_F"), c.any);
        EXPECT_EQ(enabled("RDBSW"), c.rdbsw);
        EXPECT_EQ(enabled("RDBFARBE"), c.rdbfarbe);
        for (const char* n : {"HPNAME", "HPANG", "HPSCALE", "HPCOLOR", "PBCOLOR", "RDBNORMAL", "GRBOPTIONENSW"})
            EXPECT_EQ(enabled(n), c.sw) << n;
        for (const char* n : {"HPNAME_F", "HPANG_F", "HPSCALE_F", "HPCOLOR_F", "PBCOLOR_F", "RDBNORMAL_F"})
            EXPECT_EQ(enabled(n), c.farb) << n;
        EXPECT_EQ(tabImage("SCHRAFFUR"), c.any ? 2 : 1);
    }
}

// The steps divide the full circle: 360 / 15 = 24 entries ending at 345, and 360 / 30 = 12 ending
// at 330. Entries are padded to three places, hence the blank in " 15".
TEST_F(HatchPage, TheAngleListsStepBy15WithTheControlAndBy30Without) {
    for (bool withControl : {true, false}) {
        window.reset();
        // A registration outlasts the window, so the second round has to remove the one made in
        // the first. The window is closed before that, so no control is in use at that moment.
        if (!withControl) (void)platform::com::unregisterControlLibrary(QStringLiteral("hatchpattern.ocx"));
        openPage({"1001|1|HA_HA|||"}, withControl);
        auto* angle = control<QComboBox>("HPANG");
        auto* angleF = control<QComboBox>("HPANG_F");
        EXPECT_EQ(angle->count(), withControl ? 24 : 12);
        EXPECT_EQ(angleF->count(), withControl ? 24 : 12);
        EXPECT_EQ(angle->itemText(1), withControl ? " 15" : " 30");
        EXPECT_EQ(angle->itemText(angle->count() - 1), withControl ? "345" : "330");
        EXPECT_EQ(page->previewSw() != nullptr, withControl);
        EXPECT_TRUE(angle->isEditable());
    }
}

TEST_F(HatchPage, ThePreviewFollowsFactorAndAngleOfItsVersion) {
    openPage({"1001|1|HA_HA|||"});
    select("1001");
    chooseFile(fileRow("PLAN.PAT", a));
    takePattern("KREUZ");
    auto* scale = control<QLineEdit>("HPSCALE");
    focus(scale);
    scale->selectAll();
    // The keys pass through "2." on the way; the expectations look at the field and the preview
    // after the last key, when both must hold 2.5.
    QTest::keyClicks(scale, "2.5");
    EXPECT_EQ(field("HPSCALE").trimmed(), "2.5");
    EXPECT_DOUBLE_EQ(page->previewSw()->Scale(), 2.5);
    auto* angle = control<QComboBox>("HPANG");
    // Setting the index from code does not send Qt's activated signal, so it is sent by hand as a
    // user's choice would send it. Index 3 in steps of 15 is 45 degrees.
    angle->setCurrentIndex(3);
    emit angle->activated(3);
    EXPECT_EQ(field("HPANG").trimmed(), "45");
    EXPECT_DOUBLE_EQ(page->previewSw()->Angle(), 45);
    // The colour version was given no factor and stays at 1, so the two previews do not share
    // their settings.
    EXPECT_DOUBLE_EQ(page->previewF()->Scale(), 1);
}

TEST_F(HatchPage, TheColourButtonsWriteTheIndexThreeWideAndACancelNothing) {
    struct Case {
        int answer;
        const char* edit;
        const char* stored;
    };
    // The cases build on each other: the chooser is asked with 12 and answers 7, is then asked
    // with 7 and answers 256, and is then asked with 256 and cancelled by -1. The texts of the
    // last case are not looked at.
    const Case cases[] = {{7, "7", "  7"}, {256, "256", "256"}, {-1, "", "256"}};
    openPage({"1001|1|HA_HA|||12|"});
    select("1001");
    for (const Case& c : cases) {
        int askedWith = -2;
        // The starting values are the opposite of what is expected, and -2 is no colour the edit
        // holds, so a chooser that was not called at all makes the test fail.
        bool byLayer = false, byBlock = true;
        wdtaObjVerwSchraff::setHatchColourChooser([&](int colour, QWidget*, bool l, bool b) {
            askedWith = colour;
            byLayer = l;
            byBlock = b;
            return c.answer;
        });
        const QString before = control<QLineEdit>("HPCOLOR")->text();
        click("PBCOLOR");
        EXPECT_EQ(askedWith, before.toInt());
        EXPECT_TRUE(byLayer);
        EXPECT_FALSE(byBlock);
        EXPECT_EQ(control<QLineEdit>("HPCOLOR")->text(), c.answer < 0 ? before : QString(c.edit));
        // Compared without trimming, since the padding to three places is the point: 7 is stored
        // as two blanks and the digit, while the edit shows it bare.
        if (c.answer >= 0) EXPECT_EQ(field("HPCOLOR"), c.stored);
    }
    wdtaObjVerwSchraff::setHatchColourChooser({});
    ModalScript script;
    const QString before = field("HPCOLOR");
    click("PBCOLOR");  // the CAD colour choice, cancelled
    EXPECT_FALSE(script.requests().empty());
    EXPECT_EQ(field("HPCOLOR"), before);
}

// Runs the button once with a starter that succeeds and once with one that fails. Neither may
// touch the record.
TEST_F(HatchPage, TheHatchGeneratorSendsKvgenOrWarns) {
    openPage({"1001|1|HA_HA|||"});
    select("1001");
    QStringList sent;
    wdtaObjVerwSchraff::setHatchGeneratorStarter([&](const QString& command) {
        sent << command;
        return platform::Status::success();
    });
    ModalScript script;
    click("PBKVGEN");
    // The blank at the end belongs to the command: on AutoCAD's command line it ends the entry as
    // Enter does.
    EXPECT_EQ(sent, QStringList{"kvgen "});
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    wdtaObjVerwSchraff::setHatchGeneratorStarter(
        [](const QString&) { return platform::Status::failure("keine Antwort"); });
    click("PBKVGEN");
    // The successful start raised no box, so the single one counted here comes from the failed
    // start. Its text carries the starter's own message in brackets.
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    const auto box = script.requests(ModalKind::MessageBox)[0];
    EXPECT_EQ(box.caption, "Schraffurgeneratorvorschau");
    EXPECT_EQ(box.text,
              "Beim Start des Schraffurgenerators ist ein Fehler aufgetreten.\r\n(keine Antwort)\r\n"
              "Bitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und \r\n"
              "starten Sie dann den Schraffurgenerator erneut!");
    EXPECT_FALSE(window->Table().Changed());
}

TEST_F(HatchPage, Screenshot) {
    openPage({"1001|1|HA_HF|KREUZ,_N|LINIEN,_O|1|3"});
    select("1001");
    chooseFile(fileRow("PLAN.PAT", a));
    takePattern("KREUZ");
    click("RDBFARBE");
    // The pattern list stays filled when the target changes, so the file need not be chosen again
    // for the second version.
    takePattern("LINIEN");
    window->CHKIMAGES();
    screenshot(QStringLiteral("catalogue_hatch_page"));
}

// The angle boxes are held to their fields as edits are: typing stops at the field's width, a
// text the field cannot hold is refused in one box and the box shows the stored value again,
// and a stored value is shown without its padding.
TEST_F(HatchPage, AnAngleBoxIsHeldToItsFieldAsAnEditIs) {
    openPage({"1001|1|HA_HA|||", "1002|1|HA_HA|||"});
    select("1001");
    auto* angle = control<QComboBox>("HPANG");
    ASSERT_TRUE(angle && angle->lineEdit());
    // Selects the old text first, so the typed keys replace it and the width is counted from an
    // empty box.
    const auto typeOver = [&](const QString& text) {
        focus(angle->lineEdit());
        angle->lineEdit()->selectAll();
        QTest::keyClicks(angle->lineEdit(), text);
    };
    {
        ModalScript script;
        typeOver(QStringLiteral("123456789012"));
        // Twelve digits are typed and the first ten remain, in the field as well as in the box, so
        // the two do not drift apart at the limit.
        EXPECT_EQ(fieldTrim("HPANG"), QStringLiteral("1234567890"));
        EXPECT_EQ(angle->currentText(), QStringLiteral("1234567890"));
    }
    {
        ModalScript script;
        typeOver(QStringLiteral("4"));
        // A key of a letter Windows-1252 has no byte for (the test keys know only ASCII).
        QKeyEvent alpha(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u03b1"));
        QApplication::sendEvent(angle->lineEdit(), &alpha);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        // Only the refused letter is taken back. The "4" was stored when it was typed and is what
        // the box returns to.
        EXPECT_EQ(fieldTrim("HPANG"), QStringLiteral("4"));
        EXPECT_EQ(angle->currentText(), QStringLiteral("4"));
    }
    // A stored angle shows without the padding of its field, in both versions.
    ASSERT_TRUE(window->Table().SeekCode(QStringLiteral("1002")));
    // Written straight into the table, past the page, so that what the page shows afterwards can
    // only come from loading the record.
    for (const char* name : {"HPANG", "HPANG_F"})
        ASSERT_TRUE(window->Table().FieldPut(name, platform::xbase::Value(QStringLiteral("45"))));
    ASSERT_TRUE(window->Table().SaveRecord());
    select("1002");
    EXPECT_EQ(angle->currentText(), QStringLiteral("45"));
    EXPECT_EQ(control<QComboBox>("HPANG_F")->currentText(), QStringLiteral("45"));
}

// The b/w scale factor, which the page loads itself, shows without the padding of its field,
// as the colour one does through the binding, also after a refused entry: the edit is not left
// full of blanks that turn every key typed at its end into a beep.
TEST_F(HatchPage, TheScaleFactorShowsWithoutItsPaddingAndTakesKeysAtItsEnd) {
    openPage({"1001|1|HA_HA|||", "1002|1|HA_HA|||"});
    ASSERT_TRUE(window->Table().SeekCode(QStringLiteral("1002")));
    for (const char* name : {"HPSCALE", "HPSCALE_F"})
        ASSERT_TRUE(window->Table().FieldPut(name, platform::xbase::Value(QStringLiteral("2.5"))));
    ASSERT_TRUE(window->Table().SaveRecord());
    select("1002");
    auto* scale = control<QLineEdit>("HPSCALE");
    EXPECT_EQ(scale->text(), QStringLiteral("2.5"));
    EXPECT_EQ(control<QLineEdit>("HPSCALE_F")->text(), QStringLiteral("2.5"));
    ModalScript script;
    focus(scale);
    // Puts the cursor behind the last character without selecting, so the next key is added to
    // "2.5". If padding were shown, the cursor would stand behind the blanks.
    scale->end(false);
    QTest::keyClicks(scale, QStringLiteral("x"));
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(scale->text(), QStringLiteral("2.5"));
    focus(scale);
    scale->end(false);
    QTest::keyClicks(scale, QStringLiteral("5"));
    EXPECT_TRUE(script.requests(ModalKind::Beep).empty());
    EXPECT_EQ(fieldTrim("HPSCALE"), QStringLiteral("2.55"));
}

// A pattern taken from the list by the user's Enter and refused shows its box,
// whose loop may serve the window's close: the list is then inside its own signal, and Qt's
// code of the list after the signal must find it still there. It goes afterwards.
TEST_F(HatchPage, AListWhoseWindowClosesInsideItsRefusalOutlivesItsSignal) {
    const QString noRoomForStyle = QString(38, u'Q');
    const QByteArray lang = ("*" + noRoomForStyle + ",ohne Stil\r\n0,0,0,0,3\r\n").toLatin1();
    openPage({"1001|1|HA_HA|LINIEN,_N|LINIEN,_N||"}, true, lang);
    select("1001");
    click("RDBSW");
    window->CHKIMAGES();
    chooseFile(fileRow("LANG.PAT", a));
    auto* list = control<QListWidget>("LSTMUSTER");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    focus(list);  // shown and laid out, as the user sees it
    // A QPointer turns null when its object is destroyed, so the test can ask whether the list
    // still exists without touching it.
    const QPointer<QListWidget> seen(list);
    bool aliveInTheBox = false;
    ModalScript script;
    // The answer's function runs while the box is open, which is still inside the list's
    // activation signal. Closing the window there is the hardest moment for the list, and its
    // state is noted at once.
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
        window.reset();
        aliveInTheBox = !seen.isNull();
    }));
    // A real key press is needed here: Qt's key handling goes on in the list after the signal,
    // which a signal sent by hand would not exercise.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u) << "the pattern was not refused";
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(aliveInTheBox) << "the list went with its window inside its own signal";
    // No event loop runs in the test, so deletions put off with deleteLater are carried out here.
    // After that the list must be gone, or keeping it alive would have become a leak.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << "the list outlived its window";
}

}  // namespace
}  // namespace marovelion
