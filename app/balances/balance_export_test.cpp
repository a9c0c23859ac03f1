#include "app/balances/balance_export.h"
#include "app/balances/balance_print.h"
#include "app/balances/balance_schema_rows.h"
#include "app/balances/balance_test_support.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/wdta_fl_bil_table.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include "platform/fs/file_ops.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace marovelion;
using marovelion::testing::ResultRow;
using marovelion::testing::writeResultTable;

namespace {

// The cells of a workbook as openpyxl reads them: "sheet|row|column" -> "s:text" or "n:number".
struct Workbook {
    QStringList sheets;  // "name" with "*" after the active one
    QMap<QString, QString> cells;
    QMap<QString, QString> formats;
    QString at(const QString& sheet, int row, int column) const {
        return cells.value(sheet + QStringLiteral("|%1|%2").arg(row).arg(column));
    }
    int count(const QString& sheet) const {
        int n = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) n += it.key().startsWith(sheet + u'|');
        return n;
    }
};

Workbook readWorkbook(const QString& nativePath) {
    Workbook book;
    const QStringList lines =
        testing_env::runPython(testing_env::sourceDir() + QStringLiteral("/app/balances/xlsx_cells.py"), {nativePath});
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        if (f.value(0) == QLatin1String("sheet"))
            book.sheets << f.value(1) + (f.value(2) == QLatin1String("1") ? QStringLiteral("*") : QString());
        if (f.value(0) == QLatin1String("cell")) {
            const QString key = f.value(1) + u'|' + f.value(2) + u'|' + f.value(3);
            book.cells[key] = f.value(4) + u':' + f.value(5);
            book.formats[key] = f.value(6);
        }
    }
    return book;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class BalanceExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create());
        dir_ = marovelion::testing::makeAttributeDirectory(QStringLiteral("P/S"));
        native_ = testing_env::scratchDir() + QStringLiteral("/P/S");
        setDesktopOpenerForTest([this](const QString& path) { opened_ << path; });
        // The layouts lie in the data directory.
        const QString dbk = data_.dataDir();
        for (const char* layout : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"})
            ASSERT_TRUE(
                QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/") + QString::fromLatin1(layout),
                            dbk + QLatin1Char('/') + QString::fromLatin1(layout)));
    }
    void TearDown() override { setDesktopOpenerForTest({}); }
    QString fl() const { return dir_ + QStringLiteral("FL_PLAN.DBF"); }

    // Exports the window into `name` through the scripted save dialog.
    Workbook exportTo(wdtaFlBil& w, const QString& name) {
        platform::gui::ModalScript script;
        script.push(platform::gui::ModalAnswer::file(dir_ + name));
        w.PBEXCEL();
        EXPECT_EQ(w.LastExport(), dir_ + name);
        EXPECT_EQ(script.requests(platform::gui::ModalKind::SaveFile).size(), 1u);
        if (!script.requests(platform::gui::ModalKind::SaveFile).empty())
            EXPECT_EQ(script.requests(platform::gui::ModalKind::SaveFile)[0].initialPath,
                      dir_ + QStringLiteral("PLAN.xlsx"));
        return readWorkbook(native_ + u'/' + name);
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_, native_;
    QStringList opened_;
};

TEST_F(BalanceExport, EachPageFillsItsWorksheetCellForCell) {
    writeResultTable(dir_, "FL", "PLAN", 1,
                     {{"02000", "Grün", 250, "G1", 3, 1},
                      {"01000", " Wohnen ", 1500, "2F4A", 1, 2},
                      {"01000", "Wohnen", 500, "W2", 2, 2}});
    writeResultTable(dir_, "LI", "PLAN", 0, {{"05000", "Hecke", 2500, "L1", 1}});
    writeResultTable(dir_, "ME", "PLAN", 0, {{"07000", "Baum", 3, "M1", 1, 4, "Laub", 2.5}});
    wdtaFlBil w(nullptr, fl(), true);
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("PBEXCEL"))->text(), QStringLiteral("&Excel..."));
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("PBEXCEL"))->isHidden());
    const Workbook b = exportTo(w, QStringLiteral("Bilanz.xlsx"));
    // No schema lists anything: no sheet 4.
    EXPECT_EQ(b.sheets, (QStringList{"Flächenbilanz", "Längenbilanz", "Mengenbilanz*"}));
    EXPECT_EQ(opened_, QStringList{native_ + QStringLiteral("/Bilanz.xlsx")});

    const QString a = QStringLiteral("Flächenbilanz");
    EXPECT_EQ(b.at(a, 1, 1), QStringLiteral("s:Flächenbilanz für ") + dir_ + QStringLiteral("PLAN"));
    EXPECT_EQ(b.at(a, 4, 1), QStringLiteral("s:Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)"));
    // The detail header's texts, the field names where a column is one field's.
    const QStringList header{"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha", "ID",
                             "NUMMER",    "WERT1",       "WERT2",    "WERT3"};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(b.at(a, 6, c), QStringLiteral("s:") + header[c - 1]) << c;
    // Code and name without the blanks of their fields, the identifier as stored (its field is
    // ten wide), numbers as numbers.
    const QStringList row7{"s:01000", "s:Wohnen", "n:1500.0", "n:0.15", "s:2F4A      ",
                           "n:1.0",   "n:2.0",    "n:0.0",    "n:0.0"};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(b.at(a, 7, c), row7[c - 1]) << c;
    EXPECT_EQ(b.formats.value(a + QStringLiteral("|7|3")), QStringLiteral("0.0"));
    EXPECT_EQ(b.at(a, 8, 5), QStringLiteral("s:W2        "));
    EXPECT_EQ(b.at(a, 9, 1), QStringLiteral("s:02000"));
    EXPECT_EQ(b.at(a, 10, 1), QString()) << "T is row 10";
    EXPECT_EQ(b.at(a, 13, 1), QStringLiteral("s:Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)"));
    EXPECT_EQ(b.at(a, 15, 3), QStringLiteral("s:Größe m²"));
    EXPECT_EQ(b.at(a, 16, 1) + b.at(a, 16, 2) + b.at(a, 16, 3) + b.at(a, 16, 4),
              QStringLiteral("s:01000s:Wohnenn:2000.0n:0.2"));
    EXPECT_EQ(b.at(a, 17, 1) + b.at(a, 17, 3) + b.at(a, 17, 4), QStringLiteral("s:02000n:250.0n:0.025"));
    EXPECT_EQ(b.count(a), 1 + 1 + 9 + 3 * 9 + 1 + 4 + 2 * 4);

    const QString l = QStringLiteral("Längenbilanz");
    EXPECT_EQ(b.at(l, 1, 1), QStringLiteral("s:Längenbilanz für ") + dir_ + QStringLiteral("PLAN"));
    EXPECT_EQ(b.at(l, 6, 3) + b.at(l, 6, 4), QStringLiteral("s:Länge ms:Länge km"));
    EXPECT_EQ(b.at(l, 7, 4), QStringLiteral("n:2.5"));
    EXPECT_EQ(b.at(l, 11, 1), QStringLiteral("s:Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)"));
    EXPECT_EQ(b.at(l, 14, 3) + b.at(l, 14, 4), QStringLiteral("n:2500.0n:2.5"));

    const QString m = QStringLiteral("Mengenbilanz");
    EXPECT_EQ(b.at(m, 4, 1), QStringLiteral("s:Einzelnachweis der Objekte (aufgelistet nach Schlüsselnummer)"));
    const QStringList mHeader{"Schlüssel", "Bezeichnung", "ID",           "NUMMER",       "WERT1",
                              "WERT2",     "WERT3",       "GEBÄUDETYPUS", "WOHNEINHEITEN"};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(b.at(m, 6, c), QStringLiteral("s:") + mHeader[c - 1]) << c;
    // The building type as stored too, its field thirty wide.
    const QStringList mRow{"s:07000", "s:Baum", "s:M1        ", "n:1.0",
                           "n:4.0",   "n:0.0",  "n:0.0",        QStringLiteral("s:Laub").leftJustified(32),
                           "n:2.5"};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(b.at(m, 7, c), mRow[c - 1]) << c;
    EXPECT_EQ(b.at(m, 13, 3), QStringLiteral("s:Anzahl"));
    EXPECT_EQ(b.at(m, 14, 1) + b.at(m, 14, 2) + b.at(m, 14, 3), QStringLiteral("s:07000s:Baumn:3.0"));
    EXPECT_EQ(b.at(m, 14, 4), QString());
}

// A page the balance lacks leaves no empty sheet behind; the schema's sheet carries its sums as
// numbers beside the names.
// A desktop without a program for workbooks: the export still writes the workbook and says
// where it lies and why it was not opened; with a program there is no box.
TEST_F(BalanceExport, AWorkbookNothingOpensIsNamedInABox) {
    writeResultTable(dir_, "FL", "PLAN", 1, {{"01000", "Wohnen", 500, "W2", 2, 2}});
    wdtaFlBil w(nullptr, fl(), true);
    {
        platform::gui::ModalScript script;
        script.push(platform::gui::ModalAnswer::file(dir_ + QStringLiteral("Offen.xlsx")));
        w.PBEXCEL();
        EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
        EXPECT_EQ(opened_.size(), 1);
    }
    setDesktopOpenerForTest({});
    const QString empty = testing_env::freshDir(QStringLiteral("leerer_desktop"));
    const testing_env::ScopedEnv configHome("XDG_CONFIG_HOME", (empty + "/config").toUtf8());
    const testing_env::ScopedEnv configDirs("XDG_CONFIG_DIRS", (empty + "/etc").toUtf8());
    const testing_env::ScopedEnv dataHome("XDG_DATA_HOME", (empty + "/data").toUtf8());
    const testing_env::ScopedEnv dataDirs("XDG_DATA_DIRS", (empty + "/share").toUtf8());
    platform::gui::ModalScript script;
    script.push(platform::gui::ModalAnswer::file(dir_ + QStringLiteral("Bilanz.xlsx")));
    w.PBEXCEL();
    EXPECT_EQ(w.LastExport(), dir_ + QStringLiteral("Bilanz.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(native_ + QStringLiteral("/Bilanz.xlsx")));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Bilanz"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Die Bilanz ist als Arbeitsmappe gespeichert:\r\n") + dir_ +
                                 QStringLiteral("Bilanz.xlsx\r\nIch kann sie nicht öffnen: Auf diesem Rechner ist kein "
                                                "Programm für Excel-Arbeitsmappen eingetragen."));
    EXPECT_EQ(boxes[0].owner, &w);
}

TEST_F(BalanceExport, OnlySheetsWithContentAndASecondExportWritesAnew) {
    writeResultTable(dir_, "LI", "PLAN", 0, {{"05000", "Hecke", 2500, "L1", 1}});
    wdtaFlBil w(nullptr, fl(), true);
    Workbook b = exportTo(w, QStringLiteral("Bilanz.xlsx"));
    EXPECT_EQ(b.sheets, (QStringList{"Längenbilanz*"}));
    b = exportTo(w, QStringLiteral("Bilanz.xlsx"));
    EXPECT_EQ(b.at(QStringLiteral("Längenbilanz"), 7, 1), QStringLiteral("s:05000"));
    EXPECT_EQ(opened_.size(), 2);
}

TEST_F(BalanceExport, TheSchemaSheetHoldsItsSumsAsNumbers) {
    {
        dbFlBil schemas;
        ASSERT_TRUE(appendSchemaRow(schemas, 1, QStringLiteral("Plan")).ok());
        dbFlBilDef elements;
        ASSERT_TRUE(
            appendSchemaElement(elements, 1, {0, QStringLiteral("Summe"), 1, {}, {}, QStringLiteral("ROOT")}).ok());
        ASSERT_TRUE(appendSchemaElement(elements, 1,
                                        {1, QStringLiteral("01000 Wohnen"), 2, QStringLiteral("01000"),
                                         QStringLiteral("0"), QStringLiteral("SUMME")})
                        .ok());
    }
    writeResultTable(dir_, "FL", "PLAN", 1,
                     {{"01000", " Wohnen ", 1500, "A1"}, {"01000", "Wohnen", 500.5, "A2"}, {"02000", "Grün", 9, "G"}});
    wdtaFlBil w(nullptr, fl(), true);
    const Workbook b = exportTo(w, QStringLiteral("Schema.xlsx"));
    EXPECT_EQ(b.sheets, (QStringList{"Flächenbilanz*", "Flächenbilanzschema"}));
    const QString s = QStringLiteral("Flächenbilanzschema");
    EXPECT_EQ(b.at(s, 4, 3), QStringLiteral("s:Größe m²"));
    EXPECT_EQ(b.at(s, 5, 1) + b.at(s, 5, 3), QStringLiteral("s:SUMMEn:2000.5"));
    EXPECT_EQ(b.formats.value(s + QStringLiteral("|5|3")), QStringLiteral("0.00"));
    EXPECT_EQ(b.at(s, 6, 2) + b.at(s, 6, 3) + b.at(s, 7, 2) + b.at(s, 7, 3),
              QStringLiteral("s:Wohnenn:500.5s:Wohnenn:1500.0"));
    EXPECT_EQ(b.formats.value(s + QStringLiteral("|6|3")), QStringLiteral("0.0"));
    EXPECT_EQ(b.count(s), 1 + 1 + 3 * 2);
}

TEST_F(BalanceExport, ACancelledOrRefusedExportLeavesNoFile) {
    writeResultTable(dir_, "FL", "PLAN", 0, std::vector<ResultRow>(1200, ResultRow{"01000", "Wohnen", 1, "X"}));
    wdtaFlBil w(nullptr, fl(), true);
    const QString target = native_ + QStringLiteral("/Abbruch.xlsx");
    int calls = 0;
    const platform::Status st =
        writeWorkbook(dir_ + QStringLiteral("Abbruch.xlsx"), w.Sheets(), [&](int done, int total) {
            EXPECT_LE(done, total);
            return ++calls < 2;
        });
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.message(), QStringLiteral("Der Export wurde abgebrochen."));
    // The export's window keeps quiet on a cancel by its kind.
    EXPECT_EQ(st.kind(), platform::ErrorKind::Cancelled);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(native_).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList{});
    // The save dialog cancelled: nothing written, nothing opened.
    platform::gui::ModalScript script;
    w.PBEXCEL();
    EXPECT_EQ(w.LastExport(), QString());
    EXPECT_TRUE(opened_.isEmpty());
    // A directory that does not exist: the reason is shown, nothing is left.
    script.push(platform::gui::ModalAnswer::file(dir_ + QStringLiteral("Fehlt\\X.xlsx")));
    w.PBEXCEL();
    EXPECT_EQ(w.LastExport(), QString());
    ASSERT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 1u);
    EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox)[0].caption, QStringLiteral("Bilanz"));
}

// A name given without ".xlsx" that names an existing workbook with it: the question comes
// before anything is replaced.
TEST_F(BalanceExport, AnExistingWorkbookIsReplacedOnlyAfterTheQuestion) {
    writeResultTable(dir_, "FL", "PLAN", 0, {{"01000", "Wohnen", 10, "X"}});
    wdtaFlBil w(nullptr, fl(), true);
    const QString target = native_ + QStringLiteral("/Alt.xlsx");
    ASSERT_TRUE(testing_env::writeFile(target, QByteArray("alt")));
    struct Case {
        int answer;
        bool replaced;
    };
    for (const Case c : {Case{platform::gui::IDNO, false}, Case{platform::gui::IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        platform::gui::ModalScript script;
        script.push(platform::gui::ModalAnswer::file(dir_ + QStringLiteral("Alt"))).pushButton(c.answer);
        w.PBEXCEL();
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Die Datei %1Alt.xlsx existiert bereits.\r\nWollen Sie sie ersetzen?").arg(dir_));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() != "alt", c.replaced);
        EXPECT_EQ(w.LastExport(), c.replaced ? dir_ + QStringLiteral("Alt.xlsx") : QString());
    }
}

TEST_F(BalanceExport, EachPagePrintsItsRowsAndTheSumsPerCode) {
    std::vector<ResultRow> many;
    for (int i = 0; i < 130; ++i)
        many.push_back(
            {i < 70 ? "01000" : "02000", i < 70 ? "Wohnen" : "Grün", 10.5, QStringLiteral("A%1").arg(i), i + 1});
    writeResultTable(dir_, "FL", "PLAN", 2, many);
    writeResultTable(dir_, "LI", "PLAN", 0, {{"05000", "Hecke", 2500, "L1", 1}});
    writeResultTable(dir_, "ME", "PLAN", 0, {{"07000", "Baum", 3, "M1", 1, 4, "Laub", 2.5}});
    wdtaFlBil w(nullptr, fl(), true);
    struct Case {
        BalanceKind kind;
        QStringList expected;
        int minPages;
    } cases[] = {
        {BalanceKind::Areas,
         {"Flächenbilanz", "Größe m²", "Größe ha", "01000", "A129", "Kumulierter Nachweis der Flächen", "735.00",
          "0.07", "630.00", "Seite 1 von"},
         3},
        {BalanceKind::Lengths,
         {"Längenbilanz", "Länge m", "Länge km", "05000", "Hecke", "2500", "2.50", "Kumulierter Nachweis der Längen"},
         1},
        {BalanceKind::Quantities,
         {"Mengenbilanz", "Anzahl", "Gebäudetyp", "Laub", "2.50", "Kumulierter Nachweis der Mengen"},
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        wdtaFlBilTable* page = w.Pages().at(static_cast<size_t>(n++));
        ASSERT_EQ(page->Kind(), c.kind);
        auto made = BalancePrint::forTablePage(page, *page->Table(), c.kind);
        ASSERT_TRUE(made.ok()) << made.message().toStdString();
        std::unique_ptr<BalancePrint> print = std::move(made).value();
        ASSERT_TRUE(print->IsValid()) << print->Report()->Loaded().message().toStdString();
        const QString table = print->PrintTable();
        const QString pdf = testing_env::scratchDir() + QStringLiteral("/print%1.pdf").arg(n);
        ASSERT_TRUE(print->PrintToPdf(pdf));
        const QString text = pdfText(pdf);
        for (const QString& e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        EXPECT_GE(text.count(QChar(u'\f')), c.minPages - 1);
        if (c.kind == BalanceKind::Areas)
            EXPECT_GE(text.count(QStringLiteral("Schlüssel")), 3) << "the header on every page";
        print.reset();
        EXPECT_FALSE(platform::fs::exists(table)) << "the print table goes with the print";
    }
}

// A print table that cannot grow (a full disk, here a limit on the size of files): the print
// ends with the reason instead of putting the rows that did not come into the row before.
TEST_F(BalanceExport, APrintWhoseTableCannotGrowSaysWhy) {
    writeResultTable(dir_, "FL", "PLAN", 0, std::vector<ResultRow>(600, ResultRow{"01000", "Wohnen", 1, "X"}));
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilTable* page = w.Pages().at(0);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto print = BalancePrint::forTablePage(page, *page->Table(), BalanceKind::Areas);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(print.ok());
    EXPECT_FALSE(print.message().isEmpty());
    EXPECT_EQ(page->Table()->RecNo(), 1u) << "the page's table back on its first row";
}

TEST_F(BalanceExport, ACancelledPrintLeavesNothingBehind) {
    writeResultTable(dir_, "FL", "PLAN", 0, std::vector<ResultRow>(450, ResultRow{"01000", "Wohnen", 1, "X"}));
    wdtaFlBil w(nullptr, fl(), true);
    int calls = 0;
    // The print's directory lies in the temporary directory, one of the case's own here, and goes
    // with the failed print.
    const QString temporary = testing_env::freshDir(QStringLiteral("tmp"));
    ASSERT_FALSE(temporary.isEmpty());
    const testing_env::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temporary));
    ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(temporary).canonicalPath());
    const auto print =
        BalancePrint::forTablePage(nullptr, *w.Server(), BalanceKind::Areas, [&calls](int done, int total) {
            EXPECT_EQ(total, 450);
            EXPECT_EQ(done, 200 * (calls + 1));
            return ++calls < 2;
        });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(print.ok());
    EXPECT_EQ(print.message(), QStringLiteral("Der Druck wurde abgebrochen."));
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(w.Server()->RecNo(), 1u) << "the table is left on its first row";
}

TEST_F(BalanceExport, TwoPrintsAtOnceUseTablesOfTheirOwn) {
    writeResultTable(dir_, "FL", "PLAN", 0, {{"01000", "Wohnen", 1, "A"}});
    writeResultTable(dir_, "FL", "ANDERS", 0, {{"09000", "Wasser", 2, "B"}});
    wdtaFlBil one(nullptr, fl(), true);
    wdtaFlBil two(nullptr, dir_ + QStringLiteral("FL_ANDERS.DBF"), true);
    std::unique_ptr<BalancePrint> p1 = BalancePrint::forTablePage(nullptr, *one.Server(), BalanceKind::Areas).value();
    std::unique_ptr<BalancePrint> p2 = BalancePrint::forTablePage(nullptr, *two.Server(), BalanceKind::Areas).value();
    EXPECT_NE(p1->PrintTable(), p2->PrintTable());
    ASSERT_TRUE(p1->IsValid());
    ASSERT_TRUE(p2->IsValid());
    EXPECT_EQ(p1->Report()->Rows().front().value(0), QStringLiteral("01000"));
    EXPECT_EQ(p2->Report()->Rows().front().value(0), QStringLiteral("09000"));
}

// A layout that cannot be loaded prints nothing (no preview comes) and tells the user which
// layout it is, for each table page.
TEST_F(BalanceExport, AMissingLayoutPrintsNothingAndNamesTheLayout) {
    writeResultTable(dir_, "FL", "PLAN", 0, {{"01000", "Wohnen", 1, "A"}});
    writeResultTable(dir_, "LI", "PLAN", 0, {{"05000", "Hecke", 2500, "L1", 1}});
    writeResultTable(dir_, "ME", "PLAN", 0, {{"07000", "Baum", 3, "M1", 1, 4, "Laub", 2.5}});
    const char* layouts[] = {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt"};
    for (const char* layout : layouts) ASSERT_TRUE(QFile::remove(data_.dataDir() + u'/' + QString::fromLatin1(layout)));
    wdtaFlBil w(nullptr, fl(), true);
    ASSERT_EQ(w.Pages().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(layouts[i]);
        platform::gui::ModalScript script;
        w.Pages().at(i)->PBDRUCKEN();
        EXPECT_TRUE(script.requests(platform::gui::ModalKind::Dialog).empty()) << "no preview, nothing printed";
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Drucken"));
        EXPECT_EQ(boxes[0].owner, w.Pages().at(i));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Die Druckvorlage \"%1\" kann nicht geladen werden; es "
                                                            "wird nichts gedruckt.\r\n")
                                                 .arg(QString::fromLatin1(layouts[i]))))
            << boxes[0].text.toStdString();
    }
}

}  // namespace
