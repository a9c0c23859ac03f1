#include "app/balances/wdta_fl_bil_def.h"
#include "app/balances/balance_schema_rows.h"
#include "app/balances/balance_tables.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/sle_standard.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/testing/nested_loop.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <map>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
using platform::xbase::Value;

namespace {

// The answer of one name prompt (empty: cancelled).
void answerName(ModalScript& script, const QString& text) {
    script.pushDialog([text](QDialog* d) {
        auto* dialog = static_cast<wdlgEingabe*>(d);
        if (text.isEmpty()) return;
        dialog->InputField()->setText(text);
        d->findChild<QPushButton*>(QStringLiteral("PBOk"))->click();
    });
}

struct DefRow {
    int schema;
    int art;
    int level;
    QString name;
    QString code;
    QString parentCode;
    QString parentName;
};

std::vector<DefRow> definitionRows() {
    std::vector<DefRow> rows;
    dbFlBilDef t;
    (void)t.SetOrder(0);
    for (t.GoTop(); !t.EoF(); t.Skip())
        rows.push_back({int(t.FieldGet("BIL_NR").numberValue()), int(t.FieldGet("ART").numberValue()),
                        int(t.FieldGet("EBENE").numberValue()), t.FieldGetTrim("NAME"), t.FieldGetTrim("CODE_NR"),
                        t.FieldGetTrim("PARENTCODE"), t.FieldGetTrim("PARENTNAME")});
    return rows;
}

QStringList outline(QTreeWidgetItem* item, int depth = 0) {
    QStringList lines{QString(depth * 2, u' ') + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i) lines << outline(item->child(i), depth + 1);
    return lines;
}
QStringList outline(const QTreeWidget* tree) {
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) lines << outline(tree->topLevelItem(i));
    return lines;
}

class DefinitionEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        ASSERT_TRUE(
            data_.buildTables({}, {QStringLiteral("KVNT"), QStringLiteral("OBJPROF"), QStringLiteral("KVNT0000")})
                .ok());
        // As the program runs: deleted rows are hidden.
        platform::xbase::Table::setHideDeleted(true);
        DBZAEHLER = std::make_shared<dbAutoInc>();
        ASSERT_TRUE(DBZAEHLER->Used());
        // Numbers already given for other keys and for earlier schemas.
        DBZAEHLER->NewID(QStringLiteral("BIL_NR"));
        DBZAEHLER->NewID(QStringLiteral("BIL_NR"));
    }
    void TearDown() override {
        DBZAEHLER.reset();
        platform::xbase::Table::setHideDeleted(false);
    }

public:
    // A new schema named `name` with the root `root`, made through the box and "&Neu...".
    static void newSchema(wdtaFlBilDef& w, const QString& name, const QString& root) {
        ModalScript script;
        answerName(script, root);
        w.CMBSCHEMA()->setEditText(name);
        ASSERT_TRUE(w.findChild<QPushButton*>(QStringLiteral("PBNEU"))->isEnabled());
        w.PBNEU();
        EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    }
    static QTreeWidgetItem* item(wdtaFlBilDef& w, const QString& key) { return w.TRVSCHEMA()->GetItem(key); }
    static void select(wdtaFlBilDef& w, const QString& key) {
        ASSERT_TRUE(w.TRVSCHEMA()->SelectItem(key)) << key.toStdString();
    }
    static void newGroup(wdtaFlBilDef& w, const QString& under, const QString& name) {
        select(w, under);
        ModalScript script;
        answerName(script, name);
        w.NEUEGRUPPE();
    }
    static QListWidgetItem* area(wdtaFlBilDef& w, const QString& code) {
        for (int i = 0; i < w.LSTFLAECHEN()->count(); ++i)
            if (w.LSTFLAECHEN()->item(i)->data(Qt::UserRole).toString() == code) return w.LSTFLAECHEN()->item(i);
        return nullptr;
    }
    static void attach(wdtaFlBilDef& w, const QString& under, const QString& code) {
        select(w, under);
        QListWidgetItem* a = area(w, code);
        ASSERT_TRUE(a) << code.toStdString();
        w.LISTBOXCLICK(a);
    }

protected:
    marovelion::testing::DataDirFixture data_;
};

TEST_F(DefinitionEditor, ANewSchemaTakesTheNextNumberAndAsksForItsRoot) {
    wdtaFlBilDef w(nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Flächenbilanzen verwalten"));
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("PBNEU"))->isEnabled());
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("PBKOPIEREN"))->isHidden());
    // Only area designations are offered, as code and name.
    ASSERT_TRUE(area(w, QStringLiteral("01110")));
    EXPECT_EQ(area(w, QStringLiteral("01110"))->text(), QStringLiteral("01110 Kleinsiedlungsgebiete (WS)"));
    EXPECT_FALSE(area(w, QStringLiteral("01000"))) << "a heading is no area";
    newSchema(w, QStringLiteral("Plan A"), QStringLiteral("Summe"));
    EXPECT_EQ(w.SchemaNumber(), 3);
    dbFlBil schemas;
    ASSERT_EQ(schemas.RecCount(), 1u);
    EXPECT_EQ(schemas.FieldGetTrim("NAME"), QStringLiteral("Plan A"));
    EXPECT_EQ(schemas.FieldGet("BIL_NR").numberValue(), 3);
    const std::vector<DefRow> rows = definitionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].schema, 3);
    EXPECT_EQ(rows[0].art, 0);
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_EQ(rows[0].parentName, QStringLiteral("ROOT"));
    EXPECT_EQ(outline(w.TRVSCHEMA()), QStringList{"Summe"});
    EXPECT_TRUE(item(w, QStringLiteral("SUMME"))->font(0).bold());
    // The name of an existing schema, in any case, keeps "&Neu..." disabled.
    struct Case {
        const char* typed;
        bool enabled;
    } cases[] = {{"plan a", false}, {"PLAN A", false},  {"Plan", true},      {"", true},
                 {"Plan AB", true}, {"Plan A ", false}, {"plan a   ", false}};
    for (const Case& c : cases) {
        w.CMBSCHEMA()->setEditText(QString::fromUtf8(c.typed));
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("PBNEU"))->isEnabled(), c.enabled) << c.typed;
    }
}

TEST_F(DefinitionEditor, GroupsAndAreasAreWrittenAtOnce) {
    {
        wdtaFlBilDef w(nullptr);
        newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
        attach(w, QStringLiteral("SUMME"), QStringLiteral("01120"));
        newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
        newGroup(w, QStringLiteral("BAULAND"), QStringLiteral("Wohnen"));
        attach(w, QStringLiteral("WOHNEN"), QStringLiteral("01110"));
        EXPECT_FALSE(area(w, QStringLiteral("01110"))) << "an attached area leaves the list";
        // An area selected: no group, no area below it.
        ModalScript script;
        select(w, QStringLiteral("01110 KLEINSIEDLUNGSGEBIETE (WS)"));
        EXPECT_FALSE(w.NeueGruppeItem()->isEnabled());
        w.NEUEGRUPPE();
        w.LISTBOXCLICK(area(w, QStringLiteral("01130")));
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 2u);
        EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].text,
                  QStringLiteral("Eine Fläche kann keine Untergruppe besitzen!"));
        EXPECT_EQ(script.requests(ModalKind::MessageBox)[1].text,
                  QStringLiteral("Sie müssen eine Gruppe markieren, um Flächen anzufügen!"));
        EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 0u);
        // A name the schema already has is refused.
        answerName(script, QStringLiteral("wohnen"));
        select(w, QStringLiteral("SUMME"));
        w.NEUEGRUPPE();
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 3u);
    }
    const std::vector<DefRow> rows = definitionRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].name, QStringLiteral("01120 Reine Wohngebiete (WR)"));
    EXPECT_EQ(rows[1].code, QStringLiteral("01120"));
    EXPECT_EQ(rows[1].parentCode, QStringLiteral("0")) << "under a root just made";
    EXPECT_EQ(rows[1].parentName, QStringLiteral("SUMME"));
    EXPECT_EQ(rows[1].art, 1);
    EXPECT_EQ(rows[2].level, 2);
    EXPECT_EQ(rows[3].name, QStringLiteral("Wohnen"));
    EXPECT_EQ(rows[3].parentName, QStringLiteral("BAULAND"));
    EXPECT_EQ(rows[3].level, 2);
    EXPECT_EQ(rows[4].parentCode, QStringLiteral("GRUP")) << "under a group made since the tree was built";

    // Opened again: the tree from the tables, the areas of the schema not in the list.
    wdtaFlBilDef w(nullptr);
    EXPECT_EQ(outline(w.TRVSCHEMA()), (QStringList{"Summe", "  01120 Reine Wohngebiete (WR)", "  Bauland", "    Wohnen",
                                                   "      01110 Kleinsiedlungsgebiete (WS)"}));
    EXPECT_FALSE(area(w, QStringLiteral("01110")));
    EXPECT_FALSE(area(w, QStringLiteral("01120")));
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01130"));
    EXPECT_EQ(definitionRows().back().parentCode, QString()) << "under a group loaded from the table";
    w.show();
    QApplication::processEvents();
    if (!platform::gui::screenshotDir().isEmpty()) {
        EXPECT_FALSE(platform::gui::saveScreenshot(&w, QStringLiteral("wdtaFlBilDef")).isEmpty());
    }
}

TEST_F(DefinitionEditor, DeletingAGroupAsksAndRemovesWhatLiesBelowIt) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    newGroup(w, QStringLiteral("BAULAND"), QStringLiteral("Wohnen"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Grün"));
    attach(w, QStringLiteral("WOHNEN"), QStringLiteral("01110"));
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01120"));
    attach(w, QStringLiteral("GRÜN"), QStringLiteral("01130"));
    // A second schema whose group has the same name stays as it is.
    newSchema(w, QStringLiteral("Zweit"), QStringLiteral("Gesamt"));
    newGroup(w, QStringLiteral("GESAMT"), QStringLiteral("Bauland"));
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01110"));
    w.CMBSCHEMA()->setCurrentIndex(w.CMBSCHEMA()->findText(QStringLiteral("Plan")));
    w.LISTBOXSELECT();
    ASSERT_TRUE(item(w, QStringLiteral("BAULAND")));
    const size_t before = definitionRows().size();

    ModalScript script;
    script.pushButton(platform::gui::IDNO);
    select(w, QStringLiteral("BAULAND"));
    w.DELETEELEM();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(definitionRows().size(), before) << "No deletes nothing";
    script.pushButton(platform::gui::IDYES);
    select(w, QStringLiteral("BAULAND"));
    w.DELETEELEM();
    EXPECT_EQ(outline(w.TRVSCHEMA()), (QStringList{"Summe", "  Grün", "    01130 Allgemeine Wohngebiete (WA)"}));
    QStringList left;
    for (const DefRow& r : definitionRows()) left << QStringLiteral("%1:%2").arg(r.schema).arg(r.name);
    EXPECT_EQ(left.size(), 6) << left.join(u',').toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("3:Wohnen")));
    EXPECT_FALSE(left.contains(QStringLiteral("3:Bauland")));
    EXPECT_TRUE(left.contains(QStringLiteral("4:Bauland"))) << "the other schema keeps its group";
    EXPECT_TRUE(area(w, QStringLiteral("01110")));
    EXPECT_TRUE(area(w, QStringLiteral("01120")));
    EXPECT_FALSE(area(w, QStringLiteral("01130")));
    // Deleted rows are blanked: no key of a schema finds them.
    dbFlBilDef defs;
    ASSERT_TRUE(defs.SetOrder(QStringLiteral("NAME")));
    EXPECT_FALSE(defs.Seek(Value(schemaKey(3) + QStringLiteral("WOHNEN"))));
    // And the table is packed: the deleted rows are gone from the file.
    EXPECT_EQ(defs.RecCount(), 6u);
}

// The pack needs the table to itself: while another work area holds it, the deleted rows stay
// hidden and blanked, and the editor goes on writing; the next deletion without it packs them.
TEST_F(DefinitionEditor, DeletingAGroupWhileAnotherHoldsTheTableKeepsTheDeletedRowsHidden) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01110"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Grün"));
    auto other = std::make_unique<dbFlBilDef>();  // another workstation's editor or balance window
    ASSERT_TRUE(other->Used());
    {
        ModalScript script;
        script.pushButton(platform::gui::IDYES);
        select(w, QStringLiteral("BAULAND"));
        w.DELETEELEM();
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u) << "the question only";
    }
    EXPECT_EQ(definitionRows().size(), 2u);
    EXPECT_EQ(dbFlBilDef().RecCount(), 4u) << "not packed while another holds the table";
    newGroup(w, QStringLiteral("GRÜN"), QStringLiteral("Wald"));
    EXPECT_EQ(outline(w.TRVSCHEMA()), (QStringList{"Summe", "  Grün", "    Wald"}));
    EXPECT_EQ(definitionRows().size(), 3u);
    other.reset();
    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    select(w, QStringLiteral("WALD"));
    w.DELETEELEM();
    EXPECT_EQ(definitionRows().size(), 2u);
    EXPECT_EQ(dbFlBilDef().RecCount(), 2u);
}

// "Neu..." with an empty name says why nothing is made.
TEST_F(DefinitionEditor, ANewSchemaWithoutANameIsRefusedAloud) {
    wdtaFlBilDef w(nullptr);
    for (const QString& name : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(name.size());
        ModalScript script;
        w.CMBSCHEMA()->setEditText(name);
        w.PBNEU();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(
            boxes[0].text.startsWith(QStringLiteral("Bitte geben Sie einen Namen für das Flächenbilanzschema ein!")))
            << qPrintable(boxes[0].text);
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty()) << "no root is asked for";
        EXPECT_EQ(dbFlBil().RecCount(), 0u);
    }
}

TEST_F(DefinitionEditor, AnAreaTakenOffByDoubleClickComesBackWithItsCode) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01110"));
    w.TREEVIEWMOUSEBUTTONDOUBLECLICK(item(w, QStringLiteral("SUMME")));
    w.TREEVIEWMOUSEBUTTONDOUBLECLICK(item(w, QStringLiteral("BAULAND")));
    EXPECT_EQ(definitionRows().size(), 3u) << "a group or the root is not taken off";
    w.TREEVIEWMOUSEBUTTONDOUBLECLICK(item(w, QStringLiteral("01110 KLEINSIEDLUNGSGEBIETE (WS)")));
    EXPECT_FALSE(item(w, QStringLiteral("01110 KLEINSIEDLUNGSGEBIETE (WS)")));
    EXPECT_EQ(definitionRows().size(), 2u);
    attach(w, QStringLiteral("BAULAND"), QStringLiteral("01110"));
    EXPECT_EQ(definitionRows().back().code, QStringLiteral("01110"));
}

// An area's NAME (code, blank, type text) can be longer than the field: the shipped 13001 has
// 117 characters and 13220 133. Such an area is attached all the same, linked by its code: its
// row holds the code alone, never a cut name, and the editor names it whole from the catalogue,
// now and when it opens again; taken off, it goes back into the list under its whole name.
TEST_F(DefinitionEditor, AnAreaWhoseNameIsLongerThanItsFieldIsAttachedByItsCodeAndNamedWhole) {
    std::map<QString, QString> whole;
    {
        wdtaFlBilDef w(nullptr);
        newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
        newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Schutz"));
        for (const QString& code : {QStringLiteral("13001"), QStringLiteral("13220")}) {
            SCOPED_TRACE(code.toStdString());
            ASSERT_TRUE(area(w, code));
            whole[code] = area(w, code)->text();
            EXPECT_GT(whole[code].size(), 100);
            ModalScript script;
            attach(w, QStringLiteral("SCHUTZ"), code);
            EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
            EXPECT_FALSE(area(w, code));
            QTreeWidgetItem* attached = item(w, whole[code].toUpper());
            ASSERT_TRUE(attached);
            EXPECT_EQ(attached->text(0), whole[code]);
            const DefRow row = definitionRows().back();
            EXPECT_EQ(row.art, 1);
            EXPECT_EQ(row.code, code);
            EXPECT_EQ(row.name, code) << "never a cut name";
            EXPECT_EQ(row.parentName, QStringLiteral("SCHUTZ"));
        }
        EXPECT_EQ(definitionRows().size(), 4u);
    }
    wdtaFlBilDef again(nullptr);
    for (const QString& code : {QStringLiteral("13001"), QStringLiteral("13220")}) {
        EXPECT_FALSE(area(again, code)) << code.toStdString();
        ASSERT_TRUE(item(again, whole[code].toUpper())) << code.toStdString();
    }
    select(again, whole[QStringLiteral("13001")].toUpper());
    again.DELETEELEM();
    EXPECT_EQ(definitionRows().size(), 3u);
    ASSERT_TRUE(area(again, QStringLiteral("13001")));
    EXPECT_EQ(area(again, QStringLiteral("13001"))->text(), whole[QStringLiteral("13001")]);
    // The group goes with the area below it, which comes back into the list whole.
    select(again, QStringLiteral("SCHUTZ"));
    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    again.DELETEELEM();
    ASSERT_TRUE(area(again, QStringLiteral("13220")));
    EXPECT_EQ(area(again, QStringLiteral("13220"))->text(), whole[QStringLiteral("13220")]);
}

// A row an earlier version stored with its area's name cut to the field is still found by its
// code: the area leaves the list when the editor opens, and deleting it deletes its row.
TEST_F(DefinitionEditor, AnAreaStoredCutByAnEarlierVersionIsFoundByItsCode) {
    {
        wdtaFlBilDef w(nullptr);
        newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
        newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Schutz"));
        QListWidgetItem* a = area(w, QStringLiteral("13001"));
        ASSERT_TRUE(a);
        dbFlBil schemas;
        ASSERT_TRUE(schemas.Used());
        schemas.GoTop();
        const int number = int(schemas.FieldGet("BIL_NR").numberValue());
        dbFlBilDef defs;
        ASSERT_TRUE(defs.Append());
        ASSERT_TRUE(defs.FieldPut("BIL_NR", Value(number)) && defs.FieldPut("ART", Value(1)) &&
                    defs.FieldPut("EBENE", Value(2)) && defs.FieldPut("NAME", Value(a->text().left(100))) &&
                    defs.FieldPut("CODE_NR", Value(QStringLiteral("13001"))) &&
                    defs.FieldPut("PARENTNAME", Value(QStringLiteral("SCHUTZ"))));
        ASSERT_TRUE(defs.SaveRecord() && defs.Commit());
    }
    ASSERT_EQ(definitionRows().size(), 3u);
    wdtaFlBilDef again(nullptr);
    EXPECT_FALSE(area(again, QStringLiteral("13001"))) << "attached once, it cannot be attached twice";
    EXPECT_TRUE(area(again, QStringLiteral("13220")));
    QTreeWidgetItem* stored = item(again, QStringLiteral("SCHUTZ"))->child(0);
    ASSERT_TRUE(stored);
    select(again, platform::gui::TreeView::ItemName(stored));
    again.DELETEELEM();
    EXPECT_EQ(definitionRows().size(), 2u);
    EXPECT_TRUE(area(again, QStringLiteral("13001")));
}

// A group name the field cannot hold is refused with a box naming the width.
TEST_F(DefinitionEditor, AGroupNameLongerThanItsFieldIsRefused) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    select(w, QStringLiteral("SUMME"));
    ModalScript script;
    answerName(script, QString(101, QLatin1Char('G')));
    w.NEUEGRUPPE();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("länger als 100 Zeichen"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(definitionRows().size(), 1u);
}

// Every group name the field cannot hold as typed is refused with a box, and no row is written.
TEST_F(DefinitionEditor, AGroupNameOfBlanksOrOutsideTheCodePageIsRefused) {
    const struct {
        const char* family;
        QString name;
        QString box;
    } cases[] = {
        {"blanks only", QStringLiteral("   "), QStringLiteral("Bitte geben Sie einen Namen für die Gruppe ein!")},
        {"outside the code page", QString::fromUtf16(u"Grün → Süd"), QString::fromUtf16(u"Zeichen \"→\"")},
        {"too long", QString(101, QLatin1Char('G')), QStringLiteral("länger als 100 Zeichen")},
        // The parent name that marks the root: the group's areas would be read back as roots.
        {"the root's mark", QStringLiteral("Root"), QStringLiteral("für die Wurzel")},
        {"the root's mark with blanks", QStringLiteral(" root "), QStringLiteral("für die Wurzel")},
        // A tab is what the schema's print and worksheet indent a level by.
        {"a control character", QStringLiteral("Grün\tSüd"), QStringLiteral("Steuerzeichen")},
    };
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        select(w, QStringLiteral("SUMME"));
        ModalScript script;
        answerName(script, c.name);
        w.NEUEGRUPPE();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(c.box)) << qPrintable(boxes[0].text);
        EXPECT_EQ(definitionRows().size(), 1u) << "only the root";
    }
}

TEST_F(DefinitionEditor, ARootNamedAsTheRootsMarkIsRefused) {
    ModalScript script;
    answerName(script, QStringLiteral("ROOT"));
    wdtaFlBilDef w(nullptr);
    w.CMBSCHEMA()->setEditText(QStringLiteral("Plan"));
    w.PBNEU();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("für die Wurzel"))) << qPrintable(boxes[0].text);
    EXPECT_TRUE(definitionRows().empty());
}

// Elements are joined by name, and the schema view reads names without their blanks: a group
// whose name differs from another element's only by case or by blanks at either end is refused.
TEST_F(DefinitionEditor, AGroupNameDifferingFromAnotherOnlyByCaseOrBlanksIsRefused) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    ASSERT_EQ(definitionRows().size(), 2u);
    for (const char* typed : {" Bauland", "BAULAND ", "  bauland  ", " Summe"}) {
        SCOPED_TRACE(typed);
        select(w, QStringLiteral("SUMME"));
        ModalScript script;
        answerName(script, QString::fromLatin1(typed));
        w.NEUEGRUPPE();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("schon vergeben"))) << qPrintable(boxes[0].text);
        EXPECT_EQ(definitionRows().size(), 2u);
    }
}

// An area is named as its list item: a group of the schema that already holds that name (in
// any case, with blanks at either end) refuses the area aloud, where the tree, joining its items
// by name, would have lost it while its row was stored.
TEST_F(DefinitionEditor, AnAreaNamedLikeAGroupOfTheSchemaIsRefused) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    QListWidgetItem* listed = area(w, QStringLiteral("01110"));
    ASSERT_TRUE(listed);
    const QString areaName = listed->text();
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral(" ") + areaName.toLower());
    ASSERT_EQ(definitionRows().size(), 2u);
    ModalScript script;
    attach(w, QStringLiteral("SUMME"), QStringLiteral("01110"));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("schon vergeben"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(definitionRows().size(), 2u);
    EXPECT_TRUE(area(w, QStringLiteral("01110"))) << "the area stays in the list";
}

// An area double-clicked by the user and refused shows its box, whose loop may serve the
// editor's close: the area list is then inside its own signal, and Qt's code of the list after
// the signal must find it still there. It goes afterwards.
TEST_F(DefinitionEditor, AnAreaListWhoseEditorClosesInsideItsRefusalOutlivesItsSignal) {
    QPointer<wdtaFlBilDef> w = new wdtaFlBilDef(nullptr);
    newSchema(*w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    QListWidgetItem* listed = area(*w, QStringLiteral("01110"));
    ASSERT_TRUE(listed);
    newGroup(*w, QStringLiteral("SUMME"), listed->text());
    select(*w, QStringLiteral("SUMME"));
    QListWidget* list = w->LSTFLAECHEN();
    w->show();
    list->scrollToItem(listed);
    const QPoint at = list->visualItemRect(listed).center();
    const QPointer<QListWidget> seen(list);
    bool aliveInTheBox = false;
    ModalScript script;
    script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [&] {
        delete w.data();
        aliveInTheBox = !seen.isNull();
    }));
    // A double click as the user makes it: the press, then the second click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u) << "the area was not refused";
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("schon vergeben"))) << qPrintable(boxes[0].text);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(aliveInTheBox) << "the area list went with its editor inside its own signal";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << "the area list outlived its editor";
}

// A schema number the element keys cannot hold (STR(BIL_NR,3)) is refused before a schema is
// written: 0 would never be deletable, from 1000 on every key reads "***".
TEST_F(DefinitionEditor, ASchemaNumberTheKeysCannotHoldIsRefused) {
    struct Case {
        double counter;
        const char* box;
    } cases[] = {
        {0, "Ich kann keine neue Nummer für das Flächenbilanzschema vergeben."},
        {1000, "Die Nummer 1000 passt nicht in den Schlüssel der Flächenbilanzschemata (höchstens 3 Stellen)."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        ASSERT_TRUE(DBZAEHLER->SeekExact(Value(QStringLiteral("BIL_NR"))));
        ASSERT_TRUE(DBZAEHLER->FieldPut("COUNTER", Value::number(c.counter, 0)));
        ASSERT_TRUE(DBZAEHLER->SaveRecord());
        wdtaFlBilDef w(nullptr);
        ModalScript script;
        w.CMBSCHEMA()->setEditText(QStringLiteral("Plan"));
        w.PBNEU();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(c.box))) << qPrintable(boxes[0].text);
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
        EXPECT_EQ(dbFlBil().RecCount(), 0u);
        EXPECT_TRUE(definitionRows().empty());
    }
}

TEST_F(DefinitionEditor, ASchemaShownInAnotherEditorIsNotChangedFromUnderIt) {
    wdtaFlBilDef first(nullptr);
    newSchema(first, QStringLiteral("Plan"), QStringLiteral("Summe"));
    wdtaFlBilDef second(nullptr);
    ASSERT_EQ(second.SchemaNumber(), first.SchemaNumber());
    ModalScript script;
    answerName(script, QStringLiteral("Bauland"));
    select(second, QStringLiteral("SUMME"));
    second.NEUEGRUPPE();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.startsWith(
        QStringLiteral("Das Flächenbilanzschema wird gerade")));
    EXPECT_EQ(definitionRows().size(), 1u);
    newGroup(first, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    EXPECT_EQ(definitionRows().size(), 2u);
    // Closed, the first editor lets go of the schema. The second shows it anew first (it has
    // changed since), and then the step goes through.
    first.close();
    {
        ModalScript again;
        answerName(again, QStringLiteral("Grün"));
        select(second, QStringLiteral("SUMME"));
        second.NEUEGRUPPE();
        ASSERT_EQ(again.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(again.requests(ModalKind::MessageBox)[0].text.startsWith(
            QStringLiteral("Das Flächenbilanzschema wurde inzwischen")));
    }
    EXPECT_EQ(definitionRows().size(), 2u);
    EXPECT_TRUE(second.TRVSCHEMA()->GetItem(QStringLiteral("BAULAND")));
    newGroup(second, QStringLiteral("SUMME"), QStringLiteral("Grün"));
    EXPECT_EQ(definitionRows().size(), 3u);
}

TEST_F(DefinitionEditor, DeletingASchemaAsksAndRemovesItsElements) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Alt"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    newSchema(w, QStringLiteral("Bleibt"), QStringLiteral("Gesamt"));
    w.CMBSCHEMA()->setCurrentIndex(w.CMBSCHEMA()->findText(QStringLiteral("Alt")));
    w.LISTBOXSELECT();
    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    w.PBLOESCHEN();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    const platform::gui::ModalRequest q = script.requests(ModalKind::MessageBox)[0];
    EXPECT_EQ(q.caption, QStringLiteral("Flächenbilanzschema löschen"));
    EXPECT_EQ(q.text, QStringLiteral("Wollen Sie das Flächenbilanzschema \r\nAlt\r\nwirklich löschen?"));
    EXPECT_EQ(q.style,
              unsigned(platform::gui::MB_YESNO | platform::gui::MB_DEFBUTTON2 | platform::gui::MB_ICONEXCLAMATION));
    const std::vector<DefRow> rows = definitionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Gesamt"));
    EXPECT_EQ(w.CMBSCHEMA()->count(), 1);
    EXPECT_EQ(outline(w.TRVSCHEMA()), QStringList{"Gesamt"});
}

// A name that is a stored schema's name once its trailing blanks go, called by name while the
// button is off, is refused with a box: the table keeps one row of it.
TEST_F(DefinitionEditor, ANewSchemaOfAStoredNameWithTrailingBlanksIsRefusedWithABox) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan A"), QStringLiteral("Summe"));
    for (const char* typed : {"Plan A ", "PLAN A", "plan a   "}) {
        SCOPED_TRACE(typed);
        ModalScript script;
        answerName(script, QStringLiteral("Gesamt"));
        w.CMBSCHEMA()->setEditText(QString::fromUtf8(typed));
        w.PBNEU();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Ein Flächenbilanzschema mit dem Namen '%1' ist bereits vorhanden!\r\n"
                                                "Bitte geben Sie einen anderen Namen ein.")
                                     .arg(QString::fromUtf8(typed).trimmed()));
        EXPECT_TRUE(script.requests(ModalKind::Dialog).empty()) << "no root is asked for";
        EXPECT_EQ(dbFlBil().RecCount(), 1u);
    }
}

// Two rows of one name (left by an earlier version): each entry of the box shows and deletes
// its own schema, found by its number.
TEST_F(DefinitionEditor, TwoEntriesOfOneNameEachReachTheirOwnSchema) {
    {
        wdtaFlBilDef w(nullptr);
        newSchema(w, QStringLiteral("Plan A"), QStringLiteral("Erste Summe"));
        newSchema(w, QStringLiteral("Plan B"), QStringLiteral("Zweite Summe"));
    }
    {
        // The second row as an earlier version stored it: the name with a trailing blank.
        dbFlBil schemas;
        ASSERT_TRUE(schemas.Locate([](MyServer& t) { return t.FieldGetTrim("NAME") == u"Plan B"; }));
        ASSERT_TRUE(schemas.FieldPut("NAME", Value(QStringLiteral("Plan A "))) && schemas.Commit());
    }
    wdtaFlBilDef w(nullptr);
    ASSERT_EQ(w.CMBSCHEMA()->count(), 2);
    for (int entry = 0; entry < 2; ++entry) {
        w.CMBSCHEMA()->setCurrentIndex(entry);
        w.LISTBOXSELECT();
        EXPECT_EQ(w.SchemaNumber(), int(w.CMBSCHEMA()->itemData(entry).toDouble()));
    }
    const int second = int(w.CMBSCHEMA()->itemData(1).toDouble());
    const QStringList secondRoot = outline(w.TRVSCHEMA());
    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    w.PBLOESCHEN();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    dbFlBil schemas;
    ASSERT_EQ(schemas.RecCount() > 0, true);
    QList<int> left;
    for (schemas.GoTop(); !schemas.EoF(); schemas.Skip()) left << int(schemas.FieldGet("BIL_NR").numberValue());
    EXPECT_EQ(left.size(), 1);
    EXPECT_FALSE(left.contains(second)) << "the entry chosen is the schema deleted";
    for (const DefRow& r : definitionRows()) EXPECT_NE(r.schema, second);
    EXPECT_FALSE(secondRoot.isEmpty());
}

// A refused "Neu..." (a name another workstation gave a schema meanwhile) leaves the schema
// table on that other schema's row: the question of "&Löschen" names the schema it deletes.
TEST_F(DefinitionEditor, TheQuestionOfADeletionNamesTheSchemaItDeletes) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan A"), QStringLiteral("Summe"));
    const int shown = w.SchemaNumber();
    {
        // Another workstation's schema of the name about to be typed.
        dbFlBil other;
        ASSERT_TRUE(other.Append() && other.FieldPut("BIL_NR", Value(9)) &&
                    other.FieldPut("NAME", Value(QStringLiteral("Plan B"))) && other.SaveRecord() && other.Commit());
    }
    {
        ModalScript script;
        w.CMBSCHEMA()->setEditText(QStringLiteral("Plan B"));
        w.PBNEU();
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    ModalScript script;
    script.pushButton(platform::gui::IDYES);
    w.PBLOESCHEN();
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(ModalKind::MessageBox)[0].text,
              QStringLiteral("Wollen Sie das Flächenbilanzschema \r\nPlan A\r\nwirklich löschen?"));
    QStringList left;
    dbFlBil schemas;
    for (schemas.GoTop(); !schemas.EoF(); schemas.Skip()) left << schemas.FieldGetTrim("NAME");
    EXPECT_EQ(left, QStringList{"Plan B"});
    for (const DefRow& r : definitionRows()) EXPECT_NE(r.schema, shown);
}

// An editor that shows a schema another editor (here or at another workstation) changed and let
// go of shows it anew before it changes it, and says so: no area twice, no element under a
// group that is gone.
void changedElsewhere(const std::function<void(wdtaFlBilDef& first)>& elsewhere,
                      const std::function<void(wdtaFlBilDef& second)>& here) {
    auto first = std::make_unique<wdtaFlBilDef>(nullptr);
    DefinitionEditor::newSchema(*first, QStringLiteral("Plan"), QStringLiteral("Summe"));
    DefinitionEditor::newGroup(*first, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    wdtaFlBilDef second(nullptr);
    ASSERT_EQ(second.SchemaNumber(), first->SchemaNumber());
    elsewhere(*first);
    first->close();
    first.reset();
    const std::vector<DefRow> before = definitionRows();
    ModalScript script;
    here(second);
    const std::vector<DefRow> after = definitionRows();
    EXPECT_EQ(after.size(), before.size()) << "nothing is written over what the editor did not show";
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.startsWith(
        QStringLiteral("Das Flächenbilanzschema wurde inzwischen")));
    // The tree and the list show the schema as it is stored now.
    EXPECT_EQ(second.TRVSCHEMA()->GetItem(QStringLiteral("BAULAND")) != nullptr,
              std::any_of(after.begin(), after.end(), [](const DefRow& r) { return r.name == u"Bauland"; }));
    EXPECT_EQ(DefinitionEditor::area(second, QStringLiteral("01110")) == nullptr,
              std::any_of(after.begin(), after.end(), [](const DefRow& r) { return r.code == u"01110"; }));
}

TEST_F(DefinitionEditor, AnAreaAttachedElsewhereIsNotAttachedTwice) {
    changedElsewhere([](wdtaFlBilDef& first) { attach(first, QStringLiteral("SUMME"), QStringLiteral("01110")); },
                     [](wdtaFlBilDef& second) { attach(second, QStringLiteral("SUMME"), QStringLiteral("01110")); });
}

TEST_F(DefinitionEditor, NothingIsAttachedToAGroupDeletedElsewhere) {
    changedElsewhere(
        [](wdtaFlBilDef& first) {
            select(first, QStringLiteral("BAULAND"));
            ModalScript yes;
            yes.pushButton(platform::gui::IDYES);
            first.DELETEELEM();
        },
        [](wdtaFlBilDef& second) { attach(second, QStringLiteral("BAULAND"), QStringLiteral("01110")); });
}

// A "Neu..." that lets go of the shown schema and then fails (a name longer than its field) leaves
// the schema as this editor wrote it: the next change goes through without a word.
TEST_F(DefinitionEditor, AFailedNewSchemaLeavesTheShownSchemaToBeChangedOn) {
    wdtaFlBilDef w(nullptr);
    newSchema(w, QStringLiteral("Plan"), QStringLiteral("Summe"));
    newGroup(w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    {
        ModalScript script;
        w.CMBSCHEMA()->setEditText(QString(70, u'x'));
        w.PBNEU();
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    }
    ModalScript script;
    answerName(script, QStringLiteral("Grün"));
    select(w, QStringLiteral("SUMME"));
    w.NEUEGRUPPE();
    for (const platform::gui::ModalRequest& box : script.requests(ModalKind::MessageBox))
        ADD_FAILURE() << "a box: " << box.text.toStdString();
    EXPECT_EQ(definitionRows().size(), 3u);
}

// The root asked for while another workstation made the schema's root and let go of it: the
// schema keeps one root.
TEST_F(DefinitionEditor, ARootMadeElsewhereWhileTheNameIsAskedForIsTheOneRoot) {
    {
        dbFlBil schemas;
        ASSERT_TRUE(schemas.Append() && schemas.FieldPut("BIL_NR", Value(7)) &&
                    schemas.FieldPut("NAME", Value(QStringLiteral("Plan"))) && schemas.SaveRecord() &&
                    schemas.Commit());
    }
    ModalScript script;
    script.pushDialog([](QDialog* d) {
        {
            dbFlBilDef other;
            ASSERT_TRUE(
                appendSchemaElement(other, 7, {0, QStringLiteral("Gesamt"), 1, {}, {}, QStringLiteral("ROOT")}).ok());
        }
        static_cast<wdlgEingabe*>(d)->InputField()->setText(QStringLiteral("Summe"));
        d->findChild<QPushButton*>(QStringLiteral("PBOk"))->click();
    });
    wdtaFlBilDef w(nullptr);
    ASSERT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
    const std::vector<DefRow> rows = definitionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Gesamt"));
    EXPECT_EQ(outline(w.TRVSCHEMA()), QStringList{"Gesamt"});
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.startsWith(
        QStringLiteral("Das Flächenbilanzschema wurde inzwischen")));
}

}  // namespace

// The editor closed from inside one of its boxes (the program's end, a client's QUIT): the shell
// deletes a window of its own once it is closed, and a box's loop does that deletion. The step
// under way then touches nothing of the window, asks and writes nothing more.
TEST_F(DefinitionEditor, AnEditorClosedFromInsideItsBoxTouchesNothingOfItselfAfterwards) {
    const auto closeAndDelete = [](QWidget* w) {
        w->close();
        // As the box's loop would: the window's deletion comes while the box is still shown.
        testing_env::runNestedLoopRound();
    };
    struct Case {
        const char* step;
        std::function<void(wdtaFlBilDef&, ModalScript&, std::function<void()>)> run;
    } cases[] = {
        {"Neue Gruppe's name prompt",
         [](wdtaFlBilDef& w, ModalScript& script, std::function<void()> meanwhile) {
             select(w, QStringLiteral("SUMME"));
             script.pushDialog([meanwhile](QDialog* d) {
                 static_cast<wdlgEingabe*>(d)->InputField()->setText(QStringLiteral("Grün"));
                 meanwhile();
             });
             w.NEUEGRUPPE();
         }},
        {"the group deletion's question",
         [](wdtaFlBilDef& w, ModalScript& script, std::function<void()> meanwhile) {
             select(w, QStringLiteral("BAULAND"));
             script.push(platform::gui::ModalAnswer::button(platform::gui::IDYES, meanwhile));
             w.DELETEELEM();
         }},
        {"the schema deletion's question",
         [](wdtaFlBilDef& w, ModalScript& script, std::function<void()> meanwhile) {
             script.push(platform::gui::ModalAnswer::button(platform::gui::IDYES, meanwhile));
             w.PBLOESCHEN();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        QPointer<wdtaFlBilDef> w = new wdtaFlBilDef(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        newSchema(*w, QStringLiteral("Plan %1").arg(&c - cases), QStringLiteral("Summe"));
        newGroup(*w, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
        const std::vector<DefRow> before = definitionRows();
        ModalScript script;
        c.run(*w, script, [&] { closeAndDelete(w); });
        EXPECT_FALSE(w) << "the window went in the box";
        EXPECT_EQ(script.requests().size(), 1u) << "nothing asked or told after the window went";
        EXPECT_EQ(definitionRows().size(), before.size()) << "nothing written after the window went";
        delete w;
    }
}

// The schema's elements deleted at another workstation while this editor shows them: the next
// change shows the schema as stored, which asks for a new root; the editor closed from inside
// that prompt touches nothing of itself afterwards and writes no root.
TEST_F(DefinitionEditor, AnEditorClosedInTheRootPromptOfARefreshTouchesNothingOfItself) {
    {
        wdtaFlBilDef first(nullptr);
        newSchema(first, QStringLiteral("Plan"), QStringLiteral("Summe"));
        newGroup(first, QStringLiteral("SUMME"), QStringLiteral("Bauland"));
    }
    QPointer<wdtaFlBilDef> w = new wdtaFlBilDef(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_EQ(outline(w->TRVSCHEMA()), (QStringList{"Summe", "  Bauland"}));
    {
        dbFlBilDef elsewhere;
        ASSERT_TRUE(elsewhere.Used());
        for (elsewhere.GoTop(); !elsewhere.EoF(); elsewhere.Skip())
            ASSERT_TRUE(elsewhere.RLock(elsewhere.RecNo()) && elsewhere.EmptyRecord() && elsewhere.Delete() &&
                        elsewhere.Commit() && elsewhere.Unlock(elsewhere.RecNo()));
    }
    select(*w, QStringLiteral("SUMME"));
    ModalScript script;
    answerName(script, QStringLiteral("Grün"));
    script.pushButton(platform::gui::IDOK);
    script.pushDialog([&w](QDialog* d) {
        static_cast<wdlgEingabe*>(d)->InputField()->setText(QStringLiteral("Gesamt"));
        w->close();
        testing_env::runNestedLoopRound();
    });
    w->NEUEGRUPPE();
    EXPECT_FALSE(w) << "the window went in the prompt";
    EXPECT_EQ(script.requests().size(), 3u) << "nothing asked or told after the window went";
    EXPECT_TRUE(definitionRows().empty()) << "no root written after the window went";
    delete w;
}
