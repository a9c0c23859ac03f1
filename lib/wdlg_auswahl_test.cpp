#include "lib/wdlg_auswahl.h"

#include "platform/gui/fake_data_server.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace platform::gui;

namespace {

QStringList texts(const wdlgAuswahl& d) {
    QStringList out;
    for (int i = 0; i < d.List()->count(); ++i) out << d.List()->item(i)->text();
    return out;
}

FakeDataServer designations() {
    FakeDataServer t({"KURZ", "NAME"});
    t.addRecord({"WA  ", "Wohngebiet   "});
    t.addRecord({"    ", "     "});            // blank: no entry
    t.addRecord({"MI", "Mischgebiet"}, true);  // deleted: no entry
    t.addRecord({"GE", "    "});               // blank second field: no trailing blank
    t.addRecord({"SO", "Sondergebiet"});
    return t;
}

}  // namespace

TEST(wdlgAuswahl, TextSourceSplitsAtBarsWithoutAnEmptyLastEntry) {
    wdlgAuswahl d(nullptr, "Linientyp", QString("CONTINUOUS|DASHED|HIDDEN|"));
    EXPECT_EQ(texts(d), (QStringList{"CONTINUOUS", "DASHED", "HIDDEN"}));
    EXPECT_EQ(d.windowTitle(), "Linientyp");
}

TEST(wdlgAuswahl, TableSourceJoinsFieldsAndKeepsRecordNumbers) {
    FakeDataServer t = designations();
    t.GoTo(4);
    wdlgAuswahl d(nullptr, "Bezeichnung", &t, QStringList{"KURZ", "NAME"});
    EXPECT_EQ(texts(d), (QStringList{"WA Wohngebiet", "GE", "SO Sondergebiet"}));
    EXPECT_EQ(t.RecNo(), 4);      // the record pointer is put back
    EXPECT_FALSE(t.skipDeleted);  // and so is the deleted-records setting
    EXPECT_EQ(d.List()->item(2)->data(Qt::UserRole).toInt(), 5);
    EXPECT_TRUE(d.SortBox()->isVisibleTo(&d));
}

TEST(wdlgAuswahl, AnUnknownSingleFieldFallsBackToTheFirstWithANotice) {
    ModalScript script;
    FakeDataServer t = designations();
    wdlgAuswahl d(nullptr, "Bezeichnung", &t, QString("BEZ"));
    EXPECT_EQ(d.FieldNames(), QStringList{"KURZ"});
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Datenbankauswahl");
    EXPECT_EQ(boxes.back().text, "Feld >BEZ< nicht in Datenbank gefunden!\nVerwende Feld >KURZ<!");
    EXPECT_EQ(boxes.back().owner, &d);
    EXPECT_EQ(texts(d), (QStringList{"WA", "GE", "SO"}));
}

TEST(wdlgAuswahl, AnActiveOrderHidesTheSortBoxAndStretchesTheList) {
    FakeDataServer t = designations();
    t.order = {5, 4, 1};
    wdlgAuswahl d(nullptr, "Bezeichnung", &t, QString("KURZ"));
    EXPECT_EQ(texts(d), (QStringList{"SO", "GE", "WA"}));
    EXPECT_FALSE(d.SortBox()->isVisibleTo(&d));
    EXPECT_EQ(d.List()->geometry().bottom(), d.SortBox()->geometry().bottom());
}

TEST(wdlgAuswahl, AnOrderThatLeadsBackIsWalkedNoFurtherThanTheTableHasRecords) {
    // A damaged index whose pages lead back to earlier keys: a walk until the end alone would
    // list the same records over and over.
    ModalScript script;
    FakeDataServer t = designations();
    for (int i = 0; i < 40; ++i) t.order.push_back(i % 2 == 0 ? 1 : 5);
    wdlgAuswahl d(nullptr, "Bezeichnung", &t, QString("KURZ"));
    EXPECT_LE(d.List()->count(), t.RecCount() + 1);
    EXPECT_GE(d.List()->count(), 2);
    // The list it shows may lack entries: the user is told, once.
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Datenbankauswahl");
    EXPECT_EQ(boxes[0].text,
              "Die Tabelle kann nicht bis zu ihrem Ende gelesen werden; die Liste zeigt nur die Einträge bis dahin!");
}

TEST(wdlgAuswahl, IncrementalSearchSelectsTheFirstMatchAndBeepsOtherwise) {
    ModalScript script;
    FakeDataServer t = designations();
    wdlgAuswahl d(nullptr, "Bezeichnung", &t, QStringList{"KURZ", "NAME"});
    script.pushDialog([&](QDialog*) {
        QTest::keyClicks(d.SearchField(), "s");
        EXPECT_EQ(d.nAuswahl(), 3);
        EXPECT_EQ(d.nRecno(), 5);
        EXPECT_EQ(d.SearchField()->text(), "s");  // the search leaves the typed text alone
        EXPECT_TRUE(script.requests(ModalKind::Beep).empty());
        QTest::keyClicks(d.SearchField(), "x");
        EXPECT_EQ(d.nAuswahl(), 3);
        EXPECT_EQ(script.requests(ModalKind::Beep).size(), 1u);
        QTest::keyClick(d.SearchField(), Qt::Key_Return);
    });
    EXPECT_EQ(d.Show(), 1);
    EXPECT_EQ(d.Auswahl(), "SO Sondergebiet");
    EXPECT_EQ(d.nRecno(), 5);
}

TEST(wdlgAuswahl, SelectingCopiesIntoTheSearchFieldAndCancelForgetsIt) {
    ModalScript script;
    wdlgAuswahl d(nullptr, "Wahl", AuswahlList({"Alpha", "Beta", "Gamma"}));
    script.pushDialog([&](QDialog* dlg) {
        d.List()->setCurrentRow(1);  // as a click on the entry does
        EXPECT_EQ(d.SearchField()->text(), "Beta");
        EXPECT_EQ(d.Auswahl(), "Beta");
        QTest::mouseClick(dlg->findChild<QPushButton*>("PBAbbruch"), Qt::LeftButton);
    });
    EXPECT_EQ(d.Show(), 2);
    EXPECT_EQ(d.Auswahl(), "");
    EXPECT_EQ(d.nRecno(), 0);
}

TEST(wdlgAuswahl, DoubleClickEndsAsOk) {
    ModalScript script;
    std::vector<AuswahlEntry> list{{"A:\\", QVariant()}, {"C:\\", 3}};
    wdlgAuswahl d(nullptr, "Laufwerk", list);
    script.pushDialog([&](QDialog*) {
        QListWidgetItem* item = d.List()->item(1);
        const QRect r = d.List()->visualItemRect(item);
        QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d.List()->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(d.Show(), 1);
    EXPECT_EQ(d.Auswahl(), "C:\\");
    EXPECT_EQ(d.nRecno(), 3);
}

TEST(wdlgAuswahl, TheSortBoxSortsAndRestoresAndKeepsRecordNumbers) {
    FakeDataServer t({"NAME"});
    for (const char* n : {"Zeta", "alpha", "Mitte"}) t.addRecord({n});
    wdlgAuswahl d(nullptr, "Wahl", &t, QString("NAME"));
    d.SortBox()->click();
    EXPECT_EQ(texts(d), (QStringList{"alpha", "Mitte", "Zeta"}));
    d.List()->setCurrentRow(2);
    EXPECT_EQ(d.nRecno(), 1);
    d.SortBox()->click();
    EXPECT_EQ(texts(d), (QStringList{"Zeta", "alpha", "Mitte"}));
}

TEST(wdlgAuswahl, OkAndAbbruchAnswerAndEndWithOneAndTwo) {
    ModalScript script;
    for (int wanted : {1, 2}) {
        wdlgAuswahl d(nullptr, "Wahl", AuswahlList({"Alpha", "Beta"}));
        int answer = 0;
        script.pushDialog([&](QDialog*) {
            d.List()->setCurrentRow(1);
            answer = wanted == 1 ? d.PBOk() : d.PBAbbruch();
        });
        EXPECT_EQ(d.Show(), wanted);
        EXPECT_EQ(answer, wanted);
        EXPECT_EQ(d.Auswahl(), wanted == 1 ? "Beta" : "");
    }
}

TEST(wdlgAuswahl, TheSortBoxSortsAsAGermanReaderExpects) {
    wdlgAuswahl d(nullptr, "Wahl", AuswahlList({"Zahl", "Öl", "ober", "Äpfel", "Birne", "apfel", "Ost"}));
    d.SortBox()->click();
    EXPECT_EQ(texts(d), (QStringList{"apfel", "Äpfel", "Birne", "ober", "Öl", "Ost", "Zahl"}));
}

TEST(wdlgAuswahl, LanguageNamesChooseTheirLibraries) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"Deutsch", "MV_ClassesDe.DLL"},
                 {"english", "MV_ClassesEn.DLL"},
                 {"ItAlIaNo", "MV_ClassesIt.DLL"},
                 {"Francais", "MV_ClassesDe.DLL"}};
    for (const Case& c : cases) EXPECT_EQ(wdlgAuswahl::LanguageLibraryName(c.name), c.file) << c.name;
    wdlgAuswahl en(nullptr, QString(), AuswahlList({"x"}), QString(), "ENGLISH");
    EXPECT_EQ(en.windowTitle(), "Selection");
    EXPECT_EQ(en.SortBox()->text(), "&Sort");
    wdlgAuswahl de(nullptr, QString(), AuswahlList({"x"}));
    EXPECT_EQ(de.windowTitle(), "Auswahl");
    EXPECT_EQ(de.SortBox()->text(), "&Sortieren");
}

// After the sort box refilled the list, the entry it selects by the search text is the one the
// answer names: its text and its record number, or neither when it selects none.
TEST(wdlgAuswahl, OkAfterTheSortBoxAnswersTheEntrySelectedThen) {
    struct Case {
        const char* typed;  // into the search field before the sort box
        const char* text;   // the answer after OK
        int record;
    };
    const Case cases[] = {{"M", "Ma", 2}, {"Mz", "Mz", 1}, {"", "Ma", 2}, {"X", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeDataServer t({"NAME"});
        for (const char* n : {"Mz", "Ma", "Q"}) t.addRecord({n});
        ModalScript script;
        wdlgAuswahl d(nullptr, "Wahl", &t, QString("NAME"));
        d.SearchField()->setText(QString::fromLatin1(c.typed));
        d.SortBox()->click();
        const QListWidgetItem* selected = d.List()->currentItem();
        EXPECT_EQ(selected ? selected->text() : QString(), QString::fromLatin1(c.text));
        d.PBOk();
        EXPECT_EQ(d.Auswahl(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.nRecno(), c.record);
    }
}

// A list filled anew from another source selects nothing: OK then answers no text and no
// record, not the record of an entry of the list before.
TEST(wdlgAuswahl, OkAfterTheListWasFilledAnewAnswersNoRecordOfTheListBefore) {
    FakeDataServer t({"NAME"});
    for (const char* n : {"Mz", "Ma", "Q"}) t.addRecord({n});
    ModalScript script;
    wdlgAuswahl d(nullptr, "Wahl", &t, QString("NAME"));
    d.List()->setCurrentRow(1);
    ASSERT_EQ(d.nRecno(), 2);
    d.Auswahl(AuswahlSource(QString("A|B")));
    EXPECT_EQ(d.List()->currentItem(), nullptr);
    d.PBOk();
    EXPECT_EQ(d.Auswahl(), QString());
    EXPECT_EQ(d.nRecno(), 0);
}

// The sort box sorts the list it shows: one filled anew after the box was used is not replaced
// by the entries of the list before.
TEST(wdlgAuswahl, TheSortBoxSortsTheListFilledAnew) {
    FakeDataServer t({"NAME"});
    for (const char* n : {"Mz", "Ma", "Q"}) t.addRecord({n});
    ModalScript script;
    wdlgAuswahl d(nullptr, "Wahl", &t, QString("NAME"));
    d.SortBox()->click();
    d.Auswahl(AuswahlSource(QString("Z|B|K")));
    d.SortBox()->click();
    QStringList shown;
    for (int i = 0; i < d.List()->count(); ++i) shown << d.List()->item(i)->text();
    EXPECT_EQ(shown, QStringList({"Z", "B", "K"})) << "the box unchecked shows the order of the filling";
    d.SortBox()->click();
    shown.clear();
    for (int i = 0; i < d.List()->count(); ++i) shown << d.List()->item(i)->text();
    EXPECT_EQ(shown, QStringList({"B", "K", "Z"}));
}
