/*
 * Builds balance windows over small schema and result tables written to a scratch data directory,
 * then compares what the schema page shows with texts worked out by hand. A test writes the tables
 * first, because the page reads them in its constructor, and then reads the tree, the info line,
 * the print lines and the worksheet, which all come from one computed view. The fixture supplies
 * the directories and collects the commands meant for the CAD program, so selections can be
 * checked without it. Other tests switch schemas, delete the window in the middle of a zoom and
 * measure the printed PDF.
 */
#include "app/balances/wdta_fl_bil_schema.h"
#include "app/balances/balance_cad.h"
#include "app/balances/balance_export.h"
#include "app/balances/balance_print.h"
#include "app/balances/balance_settings.h"
#include "app/balances/balance_test_support.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/wdta_fl_bil_table.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/class_registry.h"
#include "lib/my_list_view.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tab_control.h"
#include "platform/gui/tree_view.h"
#include "platform/testing/nested_loop.h"
#include "platform/testing/process_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace marovelion;
using marovelion::testing::ResultRow;
using marovelion::testing::writeResultTable;
using platform::xbase::Value;

namespace {

// One element of a schema to write: art is 0 for the root and groups and 1 for an area. Only an
// area with a code can match result rows; parent must equal another element's name, blanks around
// it and case aside, or be ROOT.
struct Element {
    int art;
    const char* name;
    const char* code;
    const char* parent;
};

// A schema written as the definition editor writes it: the root first, then the elements in
// the order they were added (parent names upper-cased).
void writeSchema(int number, const QString& name, const std::vector<Element>& elements) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a test may run on
    // with half a schema and fail again further down.
    dbFlBil schemas;
    ASSERT_TRUE(schemas.Used());
    ASSERT_TRUE(schemas.Append());
    ASSERT_TRUE(schemas.FieldPut("BIL_NR", Value(number)));
    ASSERT_TRUE(schemas.FieldPut("NAME", Value(name)));
    ASSERT_TRUE(schemas.SaveRecord());
    dbFlBilDef defs;
    ASSERT_TRUE(defs.Used());
    for (const Element& e : elements) {
        ASSERT_TRUE(defs.Append());
        ASSERT_TRUE(defs.FieldPut("BIL_NR", Value(number)));
        ASSERT_TRUE(defs.FieldPut("ART", Value(e.art)));
        // EBENE is 1 for the root and 2 for everything else, however deep it lies. schemaView does
        // not read this field's value; it finds the depth by following PARENTNAME, so nested
        // groups still come out at their own levels.
        ASSERT_TRUE(defs.FieldPut("EBENE", Value(QString::fromLatin1(e.parent) == "ROOT" ? 1 : 2)));
        ASSERT_TRUE(defs.FieldPut("NAME", Value(QString::fromUtf8(e.name))));
        ASSERT_TRUE(defs.FieldPut("CODE_NR", Value(QString::fromLatin1(e.code))));
        ASSERT_TRUE(defs.FieldPut("PARENTNAME", Value(QString::fromUtf8(e.parent))));
        ASSERT_TRUE(defs.SaveRecord());
    }
}

// Lists the item and then its children in tree order, two blanks per depth: an item at depth 2,
// such as WOHNEN under BAULAND under SUMME, starts with four blanks. Comparing such lists checks
// nesting, order and text at once.
QStringList outline(QTreeWidgetItem* item, int depth = 0) {
    QStringList lines{QString(depth * 2, u' ') + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i) lines << outline(item->child(i), depth + 1);
    return lines;
}
// Starts at every top-level item, so a second root would show up as another line without indent;
// an empty tree gives an empty list.
QStringList outline(const QTreeWidget* tree) {
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) lines << outline(tree->topLevelItem(i));
    return lines;
}
// The text is the whole label including its sum, so a wrong area makes the search return null.
// Where two items carry one label, the first found is taken.
QTreeWidgetItem* findItem(const QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class SchemaPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create());
        dir_ = marovelion::testing::makeAttributeDirectory(QStringLiteral("FL_DATEN"));
        // The sink holds this fixture's address and adds to sent_, so TearDown has to take it out
        // before the fixture is destroyed.
        setCadCommandSinkForTest([this](const QString& c) { sent_ << c; });
        // The layout the schema's print loads; without it PBDRUCKEN would only report that nothing
        // is printed.
        ASSERT_TRUE(QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/FlBilSch.rpt"),
                                data_.dataDir() + QStringLiteral("/FlBilSch.rpt")));
    }
    void TearDown() override { setCadCommandSinkForTest({}); }
    // dir_ has to end in a separator, since the file name is appended directly.
    QString fl() const { return dir_ + QStringLiteral("FL_PLAN.DBF"); }
    // Schema 1, with an area five levels down: SUMME, BAULAND, WOHNEN, ALLGEMEIN, then code 01000.
    // Group names are stored in mixed case and parent names in capitals; they meet because
    // schemaView compares them upper-cased, and that is also why the tree shows groups in
    // capitals. LEER gets a line only when a result row has code 04000, as groups are made from
    // the rows placed below them.
    static void nested() {
        writeSchema(1, QStringLiteral("Bebauungsplan"),
                    {{0, "Summe", "", "ROOT"},
                     {0, "Bauland", "", "SUMME"},
                     {0, "Wohnen", "", "BAULAND"},
                     {0, "Allgemein", "", "WOHNEN"},
                     {1, "01000 Wohnbau", "01000", "ALLGEMEIN"},
                     {1, "02000 Grün", "02000", "BAULAND"},
                     {1, "03000 Platz", "03000", "SUMME"},
                     {0, "Leer", "", "SUMME"},
                     {1, "04000 Wasser", "04000", "LEER"},
                     {1, "1.10 Weg", "1.10", "SUMME"}});
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    // The commands sent to the CAD program, in order, gathered until a test clears them.
    QStringList sent_;
};

TEST_F(SchemaPage, GroupsShowTheSumsOfEveryAreaBelowThem) {
    nested();
    // Three of the seven rows find no area: 09000 is not in the schema, one code is empty, and 1.1
    // is not 1.10 because codes are compared as text. The other four add up to 100 + 50 + 5 + 30 =
    // 185.
    writeResultTable(dir_, "FL", "PLAN", 1,
                     {{"01000", "Wohnbau", 100, "A1"},
                      {"09000", "Fremd", 7, "X1"},
                      {"01000", "Wohnbau", 50, "A2"},
                      {"03000", "Platz", 5, "C1"},
                      {"02000", "Grün", 30, "B1"},
                      {"", "ohne", 1, "E1"},
                      {"1.1", "Weg", 2, "W1"}});
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilSchema* page = w.SchemaPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(w.TABFLBIL()->CurrentTabName(), QStringLiteral("TREE"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("CMBSCHEMA"))->currentText(), QStringLiteral("Bebauungsplan"));
    // Children come in the reverse of the order they were found. The two Wohnbau rows therefore
    // stand as 50 before 100, and BAULAND precedes Platz because group entries are appended after
    // all the rows. The table has one decimal, but the root shows at least two.
    EXPECT_EQ(outline(page->TRVSCHEMA()),
              (QStringList{"SUMME    (185.00 m²)", "  BAULAND    (180.0 m²)", "    WOHNEN    (150.0 m²)",
                           "      ALLGEMEIN    (150.0 m²)", "        Wohnbau    (50.0 m²)",
                           "        Wohnbau    (100.0 m²)", "    Grün    (30.0 m²)", "  Platz    (5.0 m²)"}));
    EXPECT_EQ(page->Info(), QStringLiteral("7 Flächen vorhanden, 3 Flächen nicht im Schema enthalten!"));
    QTreeWidgetItem* root = page->TRVSCHEMA()->topLevelItem(0);
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_FALSE(root->child(0)->font(0).bold());
    // The area page that follows still lists every row from the first.
    EXPECT_EQ(w.Pages().at(0)->LVBILANZ()->ItemCount(), 7);
    // The print lines: (level - 1) tabs, then the text.
    const QStringList print = page->PrintTableLines();
    // Four placed rows, three groups and the root.
    ASSERT_EQ(print.size(), 8);
    EXPECT_EQ(print[0], QStringLiteral("SUMME    (185.00 m²)"));
    EXPECT_EQ(print[3], QStringLiteral("\t\t\tALLGEMEIN    (150.0 m²)"));
    w.SHOW();
    QApplication::processEvents();
    // The picture is taken only when a screenshot directory is set; otherwise the window is just
    // shown and its events processed.
    if (!platform::gui::screenshotDir().isEmpty())
        EXPECT_FALSE(platform::gui::saveScreenshot(&w, QStringLiteral("wdtaFlBilSchema")).isEmpty());
}

// An object named like a group does not take that group's children, wherever it stands.
TEST_F(SchemaPage, ChildrenHangOnlyUnderGroups) {
    // The object with code 02 is named K by its result row, like the group K under GB. The listing
    // reaches it first, and only the test of its kind keeps it from taking Baum away from the
    // group.
    writeSchema(1, QStringLiteral("S"),
                {{0, "Summe", "", "ROOT"},
                 {0, "GA1", "", "SUMME"},
                 {0, "GA2", "", "GA1"},
                 {0, "GB", "", "SUMME"},
                 {0, "K", "", "GB"},
                 {1, "01 Baum", "01", "K"},
                 {1, "02 K", "02", "GA2"}});
    writeResultTable(dir_, "FL", "PLAN", 0, {{"01", "Baum", 20, "R2"}, {"02", "K", 10, "RK"}});
    wdtaFlBil w(nullptr, fl(), true);
    // With a table of no decimals the groups and objects show whole numbers, while the root keeps
    // its two.
    EXPECT_EQ(outline(w.SchemaPage()->TRVSCHEMA()),
              (QStringList{"SUMME    (30.00 m²)", "  GA1    (10 m²)", "    GA2    (10 m²)", "      K    (10 m²)",
                           "  GB    (20 m²)", "    K    (20 m²)", "      Baum    (20 m²)"}));
}

// With no usable element schemaView still counts the rows, but returns before it makes any entry,
// so the info line is filled while tree, print and sheet stay empty.
TEST_F(SchemaPage, WithoutASchemaEveryRowIsMissing) {
    writeResultTable(dir_, "FL", "PLAN", 2,
                     {{"01000", "Wohnbau", 1, "A"}, {"02000", "Grün", 2, "B"}, {"03000", "Platz", 3, "C"}});
    struct Case {
        const char* what;
        bool schemaWithoutElements;
    } cases[] = {{"no schema at all", false}, {"a schema without elements", true}};
    // The order of the cases matters: the schema written for the second stays in the data
    // directory, so the case without any schema has to run first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.schemaWithoutElements) writeSchema(5, QStringLiteral("Leer"), {});
        wdtaFlBil w(nullptr, fl(), true);
        EXPECT_EQ(w.SchemaPage()->TRVSCHEMA()->topLevelItemCount(), 0);
        EXPECT_EQ(w.SchemaPage()->Info(), QStringLiteral("3 Flächen vorhanden, 3 Flächen nicht im Schema enthalten!"));
        EXPECT_TRUE(w.SchemaPage()->PrintTableLines().isEmpty());
        // schemaSheet returns before it adds the title, so not even a heading is left; the sheet's
        // number and name are set all the same.
        EXPECT_TRUE(w.SchemaPage()->Sheet().cells.empty());
        // Nor does the workbook get the schema's sheet.
        const std::vector<WorkbookSheet> sheets = w.Sheets();
        EXPECT_FALSE(sheets.empty());
        for (const WorkbookSheet& sheet : sheets) EXPECT_NE(sheet.number, 4) << qPrintable(sheet.name);
    }
}

TEST_F(SchemaPage, ChoosingAnotherSchemaRebuildsTheView) {
    nested();
    // This schema covers code 02000 only, so the page opens with a total of 30; the Wohnbau row
    // joins in, for 100 + 30 = 130, once the other schema is chosen.
    writeSchema(2, QStringLiteral("Anders"), {{0, "Gesamt", "", "ROOT"}, {1, "02000 Grün", "02000", "GESAMT"}});
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnbau", 100, "A1"}, {"02000", "Grün", 30, "B1"}});
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilSchema* page = w.SchemaPage();
    // The box is sorted; the page opens on the first schema in name order.
    auto* box = page->findChild<QComboBox*>(QStringLiteral("CMBSCHEMA"));
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Anders"));
    EXPECT_EQ(outline(page->TRVSCHEMA()), (QStringList{"GESAMT    (30.00 m²)", "  Grün    (30.0 m²)"}));
    // ChooseSchema has to call ListBoxSelect itself, because a combo box does not emit activated
    // when its index is set by code.
    ASSERT_TRUE(page->ChooseSchema(QStringLiteral("Bebauungsplan")));
    EXPECT_EQ(outline(page->TRVSCHEMA()).value(0), QStringLiteral("SUMME    (130.00 m²)"));
    // With no row missing, the second half of the info text is left off.
    EXPECT_EQ(page->Info(), QStringLiteral("2 Flächen vorhanden"));
}

// Two schemas whose names differ only in case (tables written before names were checked, or
// by another program): the entry chosen is the schema shown, found by its number.
TEST_F(SchemaPage, TheSchemaChosenIsShownWhenTwoNamesDifferOnlyInCase) {
    writeSchema(1, QStringLiteral("Plan"), {{0, "Erste", "", "ROOT"}, {1, "01000 Wohnbau", "01000", "ERSTE"}});
    writeSchema(2, QStringLiteral("PLAN"), {{0, "Zweite", "", "ROOT"}, {1, "02000 Grün", "02000", "ZWEITE"}});
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnbau", 100, "A1"}, {"02000", "Grün", 30, "B1"}});
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilSchema* page = w.SchemaPage();
    ASSERT_TRUE(page);
    auto* box = page->findChild<QComboBox*>(QStringLiteral("CMBSCHEMA"));
    ASSERT_EQ(box->count(), 2);
    // The choice goes to one schema, to the other and back. A search by name that ignored case
    // would stop at the same record each time and show one root for both entries.
    const struct {
        const char* entry;
        const char* root;
    } cases[] = {{"PLAN", "ZWEITE    (30.00 m²)"}, {"Plan", "ERSTE    (100.00 m²)"}, {"PLAN", "ZWEITE    (30.00 m²)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(page->ChooseSchema(QString::fromLatin1(c.entry)));
        EXPECT_EQ(outline(page->TRVSCHEMA()).value(0), QString::fromUtf8(c.root));
        // What the print and the worksheet list is what the tree shows.
        EXPECT_EQ(page->PrintTableLines().value(0), QString::fromUtf8(c.root));
    }
}

TEST_F(SchemaPage, SelectingAnObjectZoomsOnlyOnTopWithQuickZoom) {
    nested();
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnbau", 100, "A1"}});
    struct Case {
        bool onTop;
        const char* quickZoom;
        QStringList sent;
    } cases[] = {{true, "1", {QStringLiteral("(C:OBJZEIG \"A1\") ")}}, {true, "0", {}}, {false, "1", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onTop ? "on top " : "not on top ") + c.quickZoom);
        Class_HKCU reg;
        // The setting is written before the window is built, so each case starts with its own
        // value.
        ASSERT_EQ(reg.WriteString(balanceSettingsKey(), QStringLiteral("QuickZoom"), QString::fromLatin1(c.quickZoom)),
                  0);
        // The list belongs to the fixture and would otherwise carry the first case's command into
        // the next.
        sent_.clear();
        wdtaFlBil w(nullptr, fl(), c.onTop);
        QTreeWidget* tree = w.SchemaPage()->TRVSCHEMA();
        // These two selections do reach TREEVIEWSELECTIONCHANGED, but groups and the root have an
        // empty object id, at which it returns before sending anything.
        tree->setCurrentItem(findItem(tree, QStringLiteral("ALLGEMEIN    (100.0 m²)")));
        tree->setCurrentItem(tree->topLevelItem(0));
        EXPECT_TRUE(sent_.isEmpty()) << "groups and the root carry no object";
        tree->setCurrentItem(findItem(tree, QStringLiteral("Wohnbau    (100.0 m²)")));
        EXPECT_EQ(sent_, c.sent);
    }
}

// The next balance of the project window closes the window and deletes it later, from inside
// the zoom's wait, while the tree is still in the click that selected the object: nothing of
// the window or its page is used afterwards.
TEST_F(SchemaPage, AWindowDeletedWhileTheCadProgramZoomsIsUsedNoMore) {
    nested();
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnbau", 100, "A1"}});
    Class_HKCU reg;
    ASSERT_EQ(reg.WriteString(balanceSettingsKey(), QStringLiteral("QuickZoom"), QStringLiteral("1")), 0);
    // On the heap and held by QPointer, because the sink below deletes the window; the pointers
    // turn null when their objects are destroyed, which the end of the test checks.
    QPointer<wdtaFlBil> w(new wdtaFlBil(nullptr, fl(), true));
    QPointer<wdtaFlBilSchema> page(w->SchemaPage());
    ASSERT_TRUE(page);
    w->SHOW();
    w->TABFLBIL()->setCurrentWidget(page);
    // Replaces the fixture's sink, so the window is closed and its deletion requested from inside
    // showObjectInCad, while TREEVIEWSELECTIONCHANGED is still on the stack. The check of w keeps
    // a further command from touching a window already gone.
    setCadCommandSinkForTest([&](const QString& c) {
        sent_ << c;
        if (!w) return;
        w->close();
        w->deleteLater();
        // As the wait's loop would: the window's deletion comes while the zoom is waited for.
        testing_env::runNestedLoopRound();
    });
    QTreeWidget* tree = page->TRVSCHEMA();
    tree->expandAll();
    QTreeWidgetItem* object = findItem(tree, QStringLiteral("Wohnbau    (100.0 m²)"));
    ASSERT_TRUE(object);
    tree->scrollToItem(object);
    // The rectangle is in viewport coordinates, hence the click goes to the viewport, and the item
    // must be scrolled into view first.
    const QRect at = tree->visualItemRect(object);
    ASSERT_TRUE(at.isValid());
    // A real click rather than setCurrentItem: the tree's own mouse handling is then still running
    // when the window is closed.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(sent_, QStringList{QStringLiteral("(C:OBJZEIG \"A1\") ")});
    // No event loop runs in the test body, so deletions still waiting are carried out here before
    // the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(page.isNull());
}

TEST_F(SchemaPage, PrintAndWorksheetListTheSchemaDepthFirst) {
    nested();
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnbau", 100, "A1"}, {"02000", "Grün", 30, "B1"}});
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilSchema* page = w.SchemaPage();
    auto made = BalancePrint::forSchema(page, page->PrintTableLines());
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    std::unique_ptr<BalancePrint> print = std::move(made).value();
    ASSERT_TRUE(print->IsValid()) << print->Report()->Loaded().message().toStdString();
    {
        MyServer flpr(print->PrintTable(), true, true);
        ASSERT_TRUE(flpr.Used());
        EXPECT_EQ(flpr.FCount(), 1);
        EXPECT_EQ(flpr.DbStruct()[0].length, 250);
        QStringList rows;
        for (flpr.GoTop(); !flpr.EoF(); flpr.Skip()) rows << flpr.FieldGetTrim("F");
        // Six lines from two rows: Platz and LEER have no row here and do not appear. The leading
        // tabs carry the level into the print, so reading the field must not strip them.
        EXPECT_EQ(rows, (QStringList{"SUMME    (130.00 m²)", "\tBAULAND    (130.0 m²)", "\t\tWOHNEN    (100.0 m²)",
                                     "\t\t\tALLGEMEIN    (100.0 m²)", "\t\t\t\tWohnbau    (100.0 m²)",
                                     "\t\tGrün    (30.0 m²)"}));
    }
    const QString pdf = testing_env::scratchDir() + QStringLiteral("/schema.pdf");
    ASSERT_TRUE(print->PrintToPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when pdftotext cannot be started, so the tool has to be installed for this test.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // simplified() turns each run of blanks into one, so the four blanks before a bracket are a
    // single one in these texts.
    for (const char* t :
         {"Flächenbilanz", "SUMME (130.00 m²)", "ALLGEMEIN (100.0 m²)", "Wohnbau (100.0 m²)", "Grün (30.0 m²)"})
        EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // Each line stands indented by its level: where its first word begins on the page.
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(boxes.waitForFinished(60000));
    const QString words = QString::fromUtf8(boxes.readAllStandardOutput());
    // Gives the left edge of the first occurrence of a word in the PDF, in points. A missing word
    // is recorded as a failure and gives -1, so the remaining words are still looked up.
    const auto left = [&](const char* word) {
        const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                        .arg(QRegularExpression::escape(QString::fromUtf8(word))));
        const QRegularExpressionMatch m = re.match(words);
        EXPECT_TRUE(m.hasMatch()) << word << "\n" << words.toStdString();
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double level[] = {left("SUMME"), left("BAULAND"), left("WOHNEN"), left("ALLGEMEIN"), left("Wohnbau")};
    // 6 mm are 6 / 25.4 * 72 = 17.01 points; the tolerance of one point allows for rounding in the
    // layout.
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(level[i] - level[i - 1], 17.0, 1.0) << "level " << i;  // 6 mm a level, in points
    // Grün lies beside WOHNEN on level 3, which is index 2 of the array.
    EXPECT_NEAR(left("Grün"), level[2], 0.5);

    const WorkbookSheet sheet = page->Sheet();
    EXPECT_EQ(sheet.number, 4);
    EXPECT_EQ(sheet.name, QStringLiteral("Flächenbilanzschema"));
    EXPECT_FALSE(sheet.activate);
    // The title, the sums' header, and a name and its sum for each of the six lines.
    ASSERT_EQ(sheet.cells.size(), 14u);
    // Every "FL_" and ".DBF" goes from the path, the directory's as well.
    QString expectedName = dir_ + QStringLiteral("FL_PLAN.DBF");
    // The directory made by SetUp contributes an FL_ of its own, so the title is checked for more
    // than the file name.
    expectedName.remove(QStringLiteral("FL_"));
    expectedName.remove(QStringLiteral(".DBF"));
    EXPECT_EQ(sheet.cells[0].value.toString(), QStringLiteral("Flächenbilanzschema für ") + expectedName);
    EXPECT_FALSE(expectedName.contains(QStringLiteral("FL_")));
    // The sums stand as numbers in the column after the deepest level (Wohnbau's, 5).
    EXPECT_EQ(sheet.cells[1].row, 4);
    EXPECT_EQ(sheet.cells[1].column, 6);
    EXPECT_EQ(sheet.cells[1].value.toString(), QStringLiteral("Größe m²"));
    EXPECT_EQ(sheet.cells[2].row, 5);
    EXPECT_EQ(sheet.cells[2].column, 1);
    EXPECT_EQ(sheet.cells[2].value, QVariant(QStringLiteral("SUMME")));
    EXPECT_EQ(sheet.cells[3].value, QVariant(130.0));
    EXPECT_EQ(sheet.cells[3].column, 6);
    // The sums keep the decimals of the tree: two for the root, and the table's one for the other
    // lines, as cell 9 shows.
    EXPECT_EQ(sheet.cells[3].decimals, 2);
    EXPECT_EQ(sheet.cells[8].row, 8);
    EXPECT_EQ(sheet.cells[8].column, 4);
    EXPECT_EQ(sheet.cells[8].value, QVariant(QStringLiteral("ALLGEMEIN")));
    EXPECT_EQ(sheet.cells[9].row, 8);
    EXPECT_EQ(sheet.cells[9].value, QVariant(100.0));
    EXPECT_EQ(sheet.cells[9].decimals, 1);
}

}  // namespace

// An area whose name is longer than FLBILDEF's NAME is stored by its code alone: the view, the
// print and the workbook name it whole from its result row.
TEST_F(SchemaPage, AnAreaStoredByItsCodeAloneIsNamedWholeFromItsResultRow) {
    const QString whole = QStringLiteral(
        "Umgrenzung von Schutzgebieten und Schutzobjekten im Sinne des Naturschutzrechts, hier: "
        "Landschaftsschutzgebiet (LSG)");
    ASSERT_GT(whole.size(), 100);
    // The element's name is just its code. Row and element are matched by CODE_NR, and the line
    // takes its name from the row's BEZEICHN, so the short name never reaches the output.
    writeSchema(1, QStringLiteral("Bebauungsplan"), {{0, "Summe", "", "ROOT"}, {1, "13001", "13001", "SUMME"}});
    writeResultTable(dir_, "FL", "PLAN", 1, {{"13001", whole, 250, "A1"}});
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilSchema* page = w.SchemaPage();
    const QStringList lines = page->PrintTableLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("\t") + whole + QStringLiteral("    (250.0 m²)"));
    bool inSheet = false;
    // Sheet() returns a temporary; binding its member in the loop header keeps the whole sheet
    // alive until the loop ends. Sums are compared as text too, and cannot equal the name.
    for (const auto& cell : page->Sheet().cells) inSheet = inSheet || cell.value.toString() == whole;
    EXPECT_TRUE(inSheet);
}
