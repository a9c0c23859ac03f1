/*
 * Runs DrawingNotes against a real dbZeichn register in a data directory that SetUp makes anew for
 * each test, before the body opens any table. Files go in through registerFiles, history gives the
 * record numbers, and note and saveNote work on those numbers. A second workstation is played by a
 * second dbZeichn with its own DrawingNotes in the same process, so both meet in the same stored
 * records and locks.
 */
#include "app/projects/drawing_notes.h"

#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/drawing_designation_tables.h"
#include "platform/mvserver/my_server.h"

#include <gtest/gtest.h>

namespace marovelion {
namespace {

using platform::xbase::Value;

// The time is a fixed default so that a test can expect it back in T_BEARB.
MyDirEntry file(const QString& name, QDate date, const QString& time = QStringLiteral("10:00:00")) {
    MyDirEntry e;
    e.name = name;
    e.date = date;
    e.time = time;
    return e;
}

class DrawingNotesTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no register is opened without its
    // directory.
    void SetUp() override { ASSERT_TRUE(data_.create().ok()); }

    // The records of the register in key order: name, date text, note.
    static std::vector<std::tuple<QString, QString, QString>> records(MyServer& r) {
        std::vector<std::tuple<QString, QString, QString>> all;
        // A scope left by history or setScope would hide records from the count. It is not put
        // back, so a caller that needs one sets it again.
        r.ClearScope();
        for (bool ok = r.GoTop(); ok && !r.EoF(); ok = r.Skip(1))
            all.emplace_back(r.FieldGetTrim("Z_NAME"), r.FieldGet("D_BEARB").toDisplayText().trimmed(),
                             r.FieldGet("ZINFO").textValue());
        return all;
    }

    testing::DataDirFixture data_;
};

const QDate kMarch3(2002, 3, 3), kMarch4(2002, 3, 4);

TEST_F(DrawingNotesTest, EachFileDateAndEachDrawingGetOneRecord) {
    dbZeichn reg;
    DrawingNotes notes(reg);
    ASSERT_TRUE(notes.registerFiles(7, {file("Plan.dwg", kMarch3)}).ok());
    ASSERT_TRUE(notes.registerFiles(7, {file("Plan.dwg", kMarch3, "18:00:00")}).ok());  // same day: nothing new
    EXPECT_EQ(records(reg).size(), 2u);
    ASSERT_TRUE(notes.registerFiles(7, {file("Plan.dwg", kMarch4), file("Bestand.DWG", kMarch3)}).ok());
    ASSERT_TRUE(notes.registerFiles(7, {file("PLAN.DWG", kMarch4)}).ok());  // only the case changed
    ASSERT_TRUE(notes.registerFiles(8, {file("Plan.dwg", kMarch3)}).ok());  // another project's drawing
    // Two records from the first call, one new date for Plan.dwg and two records for Bestand.DWG
    // make 5; the change of case adds none, project 8 adds two more.
    EXPECT_EQ(reg.RecCount(), 7u);

    const DrawingNotes::History h = notes.history(7, "plan.DWG");
    ASSERT_EQ(h.dated.size(), 2u);
    EXPECT_EQ(h.dated[0].date, kMarch3);
    EXPECT_EQ(h.dated[1].date, kMarch4);
    ASSERT_TRUE(h.generalNote.has_value());
    EXPECT_TRUE(reg.EoF());  // no note is current until one is chosen
    reg.GoTo(*h.generalNote);
    EXPECT_FALSE(reg.FieldGet("D_BEARB").dateValue().isValid());
    // The general record keeps the time it was added with; registering the same day again with
    // 18:00:00 did not touch it.
    EXPECT_EQ(reg.FieldGetTrim("T_BEARB"), "10:00:00");
    EXPECT_TRUE(notes.history(7, "Keine.dwg").dated.empty());
}

TEST_F(DrawingNotesTest, KeysFollowTheRegistersOrder) {
    dbZeichn reg;
    DrawingNotes notes(reg);
    const QString general = notes.key(7, "Straße.dwg");
    // The ß has to stay one character: QString::toUpper would make it SS and shift the padded
    // name. The parts are 8 + 100 + 8 characters.
    EXPECT_EQ(general, "       7" + QString("STRAßE.DWG").leftJustified(100) + "        ");
    // The first 108 characters are project number and name, so only the blank date is exchanged.
    EXPECT_EQ(notes.key(7, "Straße.dwg", kMarch3), general.left(108) + "20020303");
    // A blank sorts before a digit, which puts the general note ahead of the dated ones.
    EXPECT_LT(general, notes.key(7, "Straße.dwg", kMarch3));
    EXPECT_EQ(notes.scopeBottom(7, "A"), notes.scopeTop(7, "A") + QChar(0xFF));
    EXPECT_EQ(DrawingNotes::emptyScope(), "XXXXXXXXXXXXXXXXXX");

    // The scope set for the selected drawing holds after new files were registered.
    ASSERT_TRUE(notes.registerFiles(7, {file("A.dwg", kMarch3), file("B.dwg", kMarch3)}).ok());
    notes.setScope(DrawingNotes::emptyScope(), DrawingNotes::emptyScope());
    ASSERT_TRUE(notes.registerFiles(7, {file("C.dwg", kMarch3)}).ok());
    reg.GoTop();
    // Six records exist by now, so standing at the end after GoTop shows that the empty scope is
    // in force again.
    EXPECT_TRUE(reg.EoF());
}

TEST_F(DrawingNotesTest, ADrawingWhoseNameTheRegisterRefusesIsSkippedAndTheOthersRegistered) {
    dbZeichn reg;
    DrawingNotes notes(reg);
    const QString refusedName = QString::fromUtf16(u"Plan_Łódź.DWG");  // Ł is outside Windows-1252
    // The refused name stands in the middle, so a run that stopped there would lose Zukunft.dwg.
    const QList<MyDirEntry> folder = {file("Bestand.dwg", kMarch3), file(refusedName, kMarch3),
                                      file("Zukunft.dwg", kMarch4)};
    // The second round must report the refused file again and still add nothing.
    for (int shown = 1; shown <= 2; ++shown) {  // each time the page is shown
        const platform::Result<QStringList> skipped = notes.registerFiles(7, folder);
        ASSERT_TRUE(skipped.ok()) << skipped.message().toStdString();
        ASSERT_EQ(skipped->size(), 1) << shown;
        EXPECT_TRUE(skipped->first().startsWith(refusedName + QStringLiteral(": "))) << skipped->first().toStdString();
        EXPECT_TRUE(skipped->first().contains(QStringLiteral("Ł"))) << skipped->first().toStdString();
        std::vector<std::tuple<QString, QString, QString>> all = records(reg);
        ASSERT_EQ(all.size(), 4u) << shown << ": a blank row, or a drawing after the refused one missing";
        for (const auto& [name, date, note] : all) EXPECT_FALSE(name.isEmpty()) << shown;
    }
    EXPECT_EQ(notes.history(7, "Zukunft.dwg").dated.size(), 1u);
}

TEST_F(DrawingNotesTest, NotesOfHistoryShowWhetherTheyHoldText) {
    dbZeichn reg;
    DrawingNotes notes(reg);
    ASSERT_TRUE(notes.registerFiles(7, {file("Plan.dwg", kMarch3)}).ok());
    auto h = notes.history(7, "Plan.dwg");
    ASSERT_EQ(h.dated.size(), 1u);
    EXPECT_FALSE(h.dated[0].hasNote);
    // Blanks count as no text, so hasNote stays false after this save.
    ASSERT_TRUE(notes.saveNote(h.dated[0].record, "", "   ").ok());
    EXPECT_FALSE(notes.history(7, "Plan.dwg").dated[0].hasNote);
    // The text read before is what the last save wrote, so the new note replaces it and is not
    // joined to it.
    ASSERT_TRUE(notes.saveNote(h.dated[0].record, "   ", "Baugrenze verschoben").ok());
    h = notes.history(7, "Plan.dwg");
    EXPECT_TRUE(h.dated[0].hasNote);
    EXPECT_EQ(*notes.note(h.dated[0].record), "Baugrenze verschoben");
    EXPECT_EQ(*notes.note(*h.generalNote), "");
    // Both notes of a drawing, written one after the other, stay each where it was written.
    ASSERT_TRUE(notes.saveNote(*h.generalNote, "", "Allgemein").ok());
    // The new text is shorter than the stored one; nothing of the longer text may remain behind
    // it.
    ASSERT_TRUE(notes.saveNote(h.dated[0].record, "Baugrenze verschoben", "Baugrenze").ok());
    h = notes.history(7, "Plan.dwg");
    EXPECT_EQ(*notes.note(h.dated[0].record), "Baugrenze");
    EXPECT_EQ(*notes.note(*h.generalNote), "Allgemein");
    dbZeichn other;  // another workstation reads what was stored
    DrawingNotes seen(other);
    EXPECT_EQ(*seen.note(h.dated[0].record), "Baugrenze");
    EXPECT_EQ(*seen.note(*h.generalNote), "Allgemein");
}

TEST_F(DrawingNotesTest, TwoWorkstationsLoseNoneOfTheirNotesOrRecords) {
    dbZeichn first;
    dbZeichn second;
    DrawingNotes a(first);
    DrawingNotes b(second);
    ASSERT_TRUE(a.registerFiles(7, {file("Plan.dwg", kMarch3)}).ok());
    ASSERT_TRUE(b.registerFiles(7, {file("Plan.dwg", kMarch3)}).ok());  // seen there too: no second pair
    EXPECT_EQ(records(first).size(), 2u);

    const std::uint32_t general = *a.history(7, "Plan.dwg").generalNote;
    // Both read the empty note before either writes, which sets up the conflict.
    const QString readByA = *a.note(general);
    const QString readByB = *b.note(general);
    ASSERT_TRUE(a.saveNote(general, readByA, "Notiz A").ok());
    // B still gives the empty text as read, but "Notiz A" is stored by now, so both are kept,
    // joined by a line break.
    ASSERT_TRUE(b.saveNote(general, readByB, "Notiz B").ok());
    EXPECT_EQ(*a.note(general), "Notiz A\r\nNotiz B");
    // Saving again what one saw last replaces it, as an edit of one's own note does.
    ASSERT_TRUE(b.saveNote(general, "Notiz A\r\nNotiz B", "Notiz A und B").ok());
    EXPECT_EQ(*a.note(general), "Notiz A und B");

    // A lock the other workstation holds makes the save fail without writing.
    ASSERT_TRUE(second.GoTo(general) && second.RLock(general));
    EXPECT_FALSE(a.saveNote(general, "Notiz A und B", "verloren?").ok());
    second.Unlock(general);
    EXPECT_EQ(*b.note(general), "Notiz A und B");
}

}  // namespace
}  // namespace marovelion
