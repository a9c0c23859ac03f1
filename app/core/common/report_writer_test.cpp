/*
 * Exercises RpReport and ReadReportLayout against a small table built afresh for every test. The
 * fixture creates the table and its index, writes a layout file on request and hands out the
 * binding that joins the two. The tests then follow a report through its life: reading and
 * checking the layout, the body rows, the preview driven by a scripted dialog, drawing on an
 * image, and a PDF that outside tools render and read back. Paths come in two forms: the report
 * takes Windows paths, while Qt's file calls and PrintToPdf take native ones.
 */
#include "app/core/common/report_writer.h"

#include "platform/base/text_file.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

namespace xb = platform::xbase;

// A small STRUCTURE-like table: NR, NAME, TYPE with an index tag NR.
class ReportWriter : public ::testing::Test {
protected:
    // Builds the table in two steps, first the bare structure, then an open that asks for the tag
    // NAME, which the good layout names as its Order. The folder is emptied first, so no table,
    // layout or picture of an earlier test is left in it. The table is closed at the end, because
    // the reports open it themselves.
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/report");
        QDir(dir_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_));
        // Ends in a backslash so that a bare file name can be appended to it.
        winDir_ = platform::fs::windowsPath(dir_) + u'\\';
        ASSERT_TRUE(xb::Table::create(winDir_ + QStringLiteral("fields.dbf"), {{QStringLiteral("NR"), 'N', 4, 0},
                                                                               {QStringLiteral("NAME"), 'C', 10, 0},
                                                                               {QStringLiteral("TYPE"), 'C', 1, 0}})
                        .ok());
        // Opened unshared, as the index order is set up in this same call.
        xb::OpenOptions options;
        options.shared = false;
        xb::OrderDefinition byName;
        byName.name = QStringLiteral("NAME");
        byName.keyExpression = QStringLiteral("UPPER(NAME)");
        options.requiredOrders = {byName};
        auto table = xb::Table::open(winDir_ + QStringLiteral("fields.dbf"), options);
        ASSERT_TRUE(table.ok()) << table.message().toStdString();
        // Appended in an order that is neither sorted nor filtered. ANDERE is the one row with NR
        // 2 and would sort first, so a report that ignored its filter would show it at the top.
        const struct {
            int nr;
            const char* name;
            const char* type;
        } rows[] = {{1, "ZWEITES", "N"}, {2, "ANDERE", "C"}, {1, "ERSTES", "C"}, {1, "DRITTES", "L"}};
        for (const auto& r : rows) {
            ASSERT_TRUE(table.value()->append().ok());
            ASSERT_TRUE(table.value()->fieldPut(QStringLiteral("NR"), r.nr).ok());
            ASSERT_TRUE(table.value()->fieldPut(QStringLiteral("NAME"), r.name).ok());
            ASSERT_TRUE(table.value()->fieldPut(QStringLiteral("TYPE"), r.type).ok());
        }
        ASSERT_TRUE(table.value()->close().ok());
    }
    // Writes the one layout file of the test, replacing the last one, and returns its Windows
    // path. EXPECT is used because gtest's ASSERT macros return without a value and so can't stand
    // in a function that returns a string.
    QString layout(const QByteArray& text) {
        EXPECT_TRUE(testing_env::writeFile(dir_ + QStringLiteral("/test.rpt"), text));
        return winDir_ + QStringLiteral("test.rpt");
    }
    // The alias is what a layout's Table entry must name; the file names are looked up in the data
    // directory given to the report.
    std::vector<RpTableBinding> bindings() const {
        return {{QStringLiteral("felder"), QStringLiteral("fields.dbf"), QStringLiteral("fields.cdx")}};
    }

    QString dir_, winDir_;
};

// Covers several reading rules at once: the filter's value has an equals sign of its own, the
// second column writes its field in lower case although the table has TYPE, and that column leaves
// out heading and width to get the defaults.
const QByteArray kGoodLayout =
    "[Report]\nTitle=Felder\nTable=felder\nOrder=NAME\nFilter=NR = 1\n"
    "[Column1]\nField=NAME\nHeading=Feldname\nWidth=40\n[Column2]\nField=type\nAlign=Center\n"
    "[Footer]\nText=Seite {PAGE} von {PAGES}\n";

// Each case runs the same steps on a new report: build it, compare IsValid() with Loaded(), look
// for the expected piece of the German reason, try to print, then close it.
TEST_F(ReportWriter, ValidityOfLayoutsAndBindings) {
    struct Case {
        const char* what;
        QByteArray text;  // empty: no layout file
        bool valid;
        const char* error;  // part of the error text
    };
    // An empty error text is contained in every message, so for the unknown tag only the failure
    // itself is checked, not its wording.
    const Case cases[] = {
        {"good", kGoodLayout, true, ""},
        {"no file", QByteArray(), false, "fehlt"},
        {"no columns", "[Report]\nTable=felder\n", false, "keine Spalten"},
        {"no table", "[Report]\n[Column1]\nField=NAME\n", false, "keine Tabelle"},
        {"column without field", "[Report]\nTable=felder\n[Column1]\nHeading=X\n", false, "nennt kein Feld"},
        {"unknown field", "[Report]\nTable=felder\n[Column1]\nField=LAENGE\n", false, "LAENGE"},
        {"unbound alias", "[Report]\nTable=andere\n[Column1]\nField=NAME\n", false, "nicht gebunden"},
        {"unknown tag", "[Report]\nTable=felder\nOrder=KEINER\n[Column1]\nField=NAME\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the case "no file" would find the layout that the case before it wrote.
        QFile::remove(dir_ + QStringLiteral("/test.rpt"));
        const QString file = c.text.isEmpty() ? winDir_ + QStringLiteral("test.rpt") : layout(c.text);
        RpReport report(nullptr, file, winDir_, bindings());
        EXPECT_EQ(report.IsValid(), c.valid) << report.Loaded().message().toStdString();
        EXPECT_EQ(report.Loaded().ok(), c.valid);
        if (!c.valid) {
            EXPECT_TRUE(report.Loaded().message().contains(QString::fromUtf8(c.error)))
                << report.Loaded().message().toStdString();
            // An invalid report prints nothing.
            EXPECT_FALSE(report.PrintToPdf(dir_ + QStringLiteral("/invalid.pdf"), QStringLiteral("X")));
        }
        // Closing ends validity for a good report too, and must do no harm to one that never was
        // valid.
        report.Close();
        EXPECT_FALSE(report.IsValid());
    }
}

// A layout edited on Windows comes back in the editor's encoding: its umlauts are read as
// written, and a byte-order mark is no part of the first section's name.
TEST_F(ReportWriter, LayoutIsReadInTheEncodingItsEditorWrote) {
    // Both umlauts take one byte in Windows-1252 and two in UTF-8, so reading with the wrong
    // encoding changes the title and fails the comparison.
    const QString title = QStringLiteral("Fl\u00e4chen\u00fcbersicht");
    // Lines end in CR LF as Windows editors write them; a carriage return left on a value would
    // make the title, table and field comparisons fail.
    const QString text = QStringLiteral("[Report]\r\nTitle=") + title +
                         QStringLiteral("\r\nTable=felder\r\n[Column1]\r\nField=NAME\r\n");
    const struct {
        const char* what;
        platform::TextEncoding encoding;
    } cases[] = {
        {"Windows-1252", platform::TextEncoding::Windows1252},
        {"UTF-8", platform::TextEncoding::Utf8},
        {"UTF-8 with mark", platform::TextEncoding::Utf8WithBom},
        {"UTF-16 LE with mark", platform::TextEncoding::Utf16LE},
        {"UTF-16 BE with mark", platform::TextEncoding::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = layout(platform::encodeTextFile(text, c.encoding));
        // ReadReportLayout takes a native path, unlike the report's constructor, so the Windows
        // path from layout() is mapped back first.
        const auto read = ReadReportLayout(platform::fs::nativePath(file).value());
        ASSERT_TRUE(read.ok()) << read.message().toStdString();
        EXPECT_EQ(read->title, title);
        EXPECT_EQ(read->table, u"felder");
        ASSERT_EQ(read->columns.size(), 1u);
        EXPECT_EQ(read->columns[0].field, u"NAME");
    }
}

// Checks the parsed layout and the body rows together, without printing anything.
TEST_F(ReportWriter, RowsFollowTheOrderAndTheFilter) {
    RpReport report(nullptr, layout(kGoodLayout), winDir_, bindings());
    ASSERT_TRUE(report.IsValid()) << report.Loaded().message().toStdString();
    ASSERT_EQ(report.Layout().columns.size(), 2u);
    EXPECT_EQ(report.Layout().columns[1].heading, u"type");  // the field when no heading is given
    EXPECT_EQ(report.Layout().columns[1].align, Qt::AlignHCenter);
    // The filter NR = 1 drops ANDERE, and the order by UPPER(NAME) turns the appended sequence
    // ZWEITES, ERSTES, DRITTES around. The second cell is the TYPE stored with each name.
    const std::vector<QStringList> expected{{"DRITTES", "L"}, {"ERSTES", "C"}, {"ZWEITES", "N"}};
    EXPECT_EQ(report.Rows(), expected);
}

// No window waits for a user here: the script answers the dialog that Print() opens, and accepting
// it is what makes Print() return true.
TEST_F(ReportWriter, PreviewRunsThroughTheModalSeamWithCaptionAndTitle) {
    RpReport report(nullptr, layout(kGoodLayout), winDir_, bindings());
    ASSERT_TRUE(report.IsValid());
    platform::gui::ModalScript script;
    QString caption, docName;
    // Set to 1 by the handler as proof that it ran; it does not count printed pages.
    int pages = 0;
    // The handler must be queued before Print() is called, since the dialog runs inside that call.
    // The values are copied out because they are compared after Print() has returned.
    script.pushDialog([&](QDialog* d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
        ASSERT_NE(preview, nullptr);
        caption = preview->windowTitle();
        docName = preview->printer()->docName();
        pages = 1;
        preview->accept();
    });
    EXPECT_TRUE(report.Print(QStringLiteral("Felder"), QStringLiteral("Felder.prn"), QStringLiteral("Drucken"),
                             QStringLiteral("Drucke...")));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(caption, u"Drucken");
    EXPECT_EQ(docName, u"Felder");
}

// Render draws the printer's pages on any device of a page's size: one page where the rows fit,
// a page break between two pages where they do not, and nothing for a report that is not valid.
TEST_F(ReportWriter, RenderDrawsEveryPageWithABreakBetweenTwo) {
    RpReport report(nullptr, layout(kGoodLayout), winDir_, bindings());
    ASSERT_TRUE(report.IsValid()) << report.Loaded().message().toStdString();
    // 72 dots an inch: a point is a pixel. An A4 page holds the three rows; one 200 points high
    // holds one row a page below the heading.
    const auto page = [](int height) {
        // A4 is 595 by 842 points. 72 dots an inch are 72 / 0.0254 = 2834.6 dots a metre, and
        // QImage takes whole numbers, hence 2835.
        QImage image(595, height, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        // A new QImage has undefined pixels; both the search for ink and the comparison with a
        // blank page need a known white start.
        image.fill(Qt::white);
        return image;
    };
    struct Case {
        int height;
        int pages;
    };
    // Three rows pass the filter, so one row a page gives three pages and two breaks, and the tall
    // page gives one page and no break.
    for (const Case c : {Case{842, 1}, Case{200, 3}}) {
        SCOPED_TRACE(c.height);
        QImage image = page(c.height);
        int breaks = 0;
        EXPECT_EQ(report.Render(
                      &image, [&breaks] { ++breaks; }, QStringLiteral("Felder")),
                  c.pages);
        EXPECT_EQ(breaks, c.pages - 1);
        // The callback only counts and does not clear the image, so the pages are drawn over one
        // another and this looks at the sum of them.
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixelColor(x, y).lightness() < 128;
        EXPECT_TRUE(ink);
    }
    // The same report that drew above must now leave the device alone: no page, no break and an
    // image equal to an untouched one.
    report.Close();
    QImage image = page(842);
    int breaks = 0;
    EXPECT_EQ(report.Render(
                  &image, [&breaks] { ++breaks; }, QStringLiteral("Felder")),
              0);
    EXPECT_EQ(breaks, 0);
    EXPECT_EQ(image, page(842));
}

// The structure print of the shipped data dictionary as a PDF that poppler renders and reads.
TEST_F(ReportWriter, StructurePrintOfTheShippedDictionaryAsPdf) {
    // Poppler's command line tools are needed to check the PDF from outside; a machine without
    // them skips the test and does not fail it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // The copies keep their upper-case names while the binding below writes them in lower case, so
    // the report has to find its files regardless of case.
    for (const char* f : {"STRUCTURE.DBF", "STRUCTURE.CDX"})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(KV_SHIPPED_TABLES_DIR "/") + QLatin1String(f), dir_ + u'/' + QLatin1String(f)));
    ASSERT_TRUE(QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/kvnt.rpt"),
                            dir_ + QStringLiteral("/kvnt.rpt")));
    RpReport report(nullptr, winDir_ + QStringLiteral("kvnt.rpt"), winDir_,
                    {{QStringLiteral("structure"), QStringLiteral("structure.dbf"), QStringLiteral("structure.cdx")}});
    ASSERT_TRUE(report.IsValid()) << report.Loaded().message().toStdString();
    const std::vector<QStringList> rows = report.Rows();
    ASSERT_FALSE(rows.empty());
    // value() gives an empty string for a row without cells, where an index would be out of range.
    EXPECT_EQ(rows.front().value(0), u"CODE_NR");  // the first field of the object-profile table

    const QString pdf = dir_ + QStringLiteral("/Objektprofil.pdf");
    ASSERT_TRUE(report.PrintToPdf(pdf, QStringLiteral("Objektprofil")));

    QProcess render;
    // Renders the first page only, at 60 dots an inch, which is enough to see its shape and
    // whether it has ink. The last argument is a prefix to which the tool adds the page number, so
    // the result is found by a pattern.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, dir_ + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(-1));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    QStringList pngs = QDir(dir_).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QImage page(dir_ + u'/' + pngs.first());
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(page.width(), page.height());  // portrait A4
    // Something is printed: not every pixel is white.
    bool ink = false;
    // Looks at every second pixel in both directions and stops at the first dark one.
    for (int y = 0; y < page.height() && !ink; y += 2)
        for (int x = 0; x < page.width() && !ink; x += 2) ink = page.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(ink);

    QProcess text;
    // The dash sends the text to standard output, and -layout keeps the cells of a row side by
    // side.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(-1));
    ASSERT_EQ(text.exitCode(), 0);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    // "Seite 1 von" shows that {PAGE} was replaced in the footer; the total is left out so that
    // the check does not depend on the page count.
    for (const char* expected : {"Objektprofil", "Feldname", "Typ", "Länge", "Dezimalen", "Vorgabewert", "CODE_NR",
                                 "TYPUS", "ALT_CODE", "USERMOD", "Seite 1 von"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected << "\n" << content.toStdString();
    // Only the object-profile table's fields: none of the code table or the profile list.
    for (const QStringList& row : rows)
        for (const char* other : {"CODE_MRV", "CODE_14", "PNAME", "DATEI"})
            EXPECT_NE(row.value(0), QLatin1String(other));
    // Tied to the shipped table and layout: a field added to or removed from the object-profile
    // table changes this number.
    EXPECT_EQ(rows.size(), 101u);
    EXPECT_FALSE(content.contains(QStringLiteral("CODE_MRV")));
}

}  // namespace
