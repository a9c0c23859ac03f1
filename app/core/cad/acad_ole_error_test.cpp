/*
 * Raises one error per table row with OLEERROR in force and compares what happened with the row:
 * the box shown, the beep, the record passed on, and whether the operation was abandoned. The
 * classification is checked on its own first, so a wrong row can be told from a wrong reaction.
 */
#include "app/core/cad/acad_ole_error.h"

#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

using namespace marovelion;

namespace marovelion {
namespace {

using platform::gui::ModalKind;
using platform::gui::ModalScript;

// One row of expectations. The text is compared only when a caption is given, so rows without a
// box leave both empty.
struct OleCase {
    ErrorRecord record;
    OleErrorAction action;
    const char* caption;  // of the box, "" for none
    const char* text;
};

// GoogleTest finds this by argument type and uses it to name the row in its messages; it has to
// stay in the namespace of OleCase.
void PrintTo(const OleCase& c, std::ostream* os) { *os << c.record.SubSystem.toStdString() << "/" << c.record.GenCode; }

class OleErrorTable : public ::testing::TestWithParam<OleCase> {};

TEST_P(OleErrorTable, ShowsExactlyTheRowsBoxAndAbandons) {
    const OleCase& c = GetParam();
    EXPECT_EQ(oleErrorAction(c.record), c.action);

    int passedOn = 0;
    keepStandardErrorHandler([&](const ErrorRecord& r) {
        EXPECT_EQ(r.Description, c.record.Description);
        ++passedOn;
    });
    ModalScript script;
    ScopedErrorHandler handler(OLEERROR);
    bool after = false;
    // guarded holds a value when the work was abandoned. The flag adds the other half: it stays
    // false unless raiseError returned to its caller.
    const bool abandoned = guarded([&] {
                               raiseError(c.record);
                               after = true;
                           }).has_value();

    const auto boxes = script.requests(ModalKind::MessageBox);
    if (QString(c.caption).isEmpty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_FALSE(boxes[0].hadOwner);
    }
    const bool passOn = c.action == OleErrorAction::PassOn;
    EXPECT_EQ(abandoned, !passOn);
    EXPECT_EQ(after, passOn);
    EXPECT_EQ(passedOn, passOn ? 1 : 0);
    EXPECT_EQ(script.requests(ModalKind::Beep).size(), passOn ? 1u : 0u);
    // The stored handler refers to local variables of this test, so the entry must not outlive
    // them.
    KillGlobal("BSTDERROR");
}

// Each record gives SubSystem, GenCode, Description and FileName in that order. Near misses stand
// beside the matches: "BASE" with 20 and "DBFCDX" with 21 each meet one half of the file-open
// condition and are passed on.
INSTANTIATE_TEST_SUITE_P(
    Rows, OleErrorTable,
    ::testing::Values(OleCase{{"OLE Automation Client", 0, "RPC", ""}, OleErrorAction::AbandonSilently, "", ""},
                      OleCase{{"OLE Automation Client Extra", 0, "", ""}, OleErrorAction::AbandonSilently, "", ""},
                      OleCase{{"AutoCAD.Application", 0, "Zeichnung ist schreibgeschützt", ""},
                              OleErrorAction::ShowDescription,
                              "Systemmeldung",
                              "Zeichnung ist schreibgeschützt"},
                      OleCase{{"autocad.application", 0, "klein", ""}, OleErrorAction::PassOn, "", ""},
                      OleCase{{"DwgThumbnail.Control", 0, "", ""},
                              OleErrorAction::ShowPreviewFormat,
                              "Systemmeldung",
                              "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"},
                      OleCase{{"dwgthu~1", 0, "", ""},
                              OleErrorAction::ShowPreviewFormat,
                              "Systemmeldung",
                              "Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"},
                      OleCase{{"BASE", 21, "", "Z:\\DATEN\\PLAN.DBF"},
                              OleErrorAction::ShowFileOpenError,
                              "Fehler",
                              "Ich konnte die Datei Z:\\DATEN\\PLAN.DBF nicht öffnen!"},
                      OleCase{{"DBFCDX", 21, "offen", "X.DBF"}, OleErrorAction::PassOn, "", ""},
                      OleCase{{"BASE", 20, "anders", ""}, OleErrorAction::PassOn, "", ""}));

}  // namespace
}  // namespace marovelion
