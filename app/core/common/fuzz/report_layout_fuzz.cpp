// libFuzzer target: the report writer on arbitrary layout files, over a small bound table (the
// balance pages' alias "fl_bi") and one more binding. Whatever the layout holds (sections,
// columns, widths, filters, orders, footers), the report is refused with a reason, or it
// gives each row of the table that meets the filter with one cell per column and draws its
// pages on a page of the size and resolution of the PDF printer.
//
// The pages go to a device that only measures: Qt's PDF engine spends some ten times what our
// drawing does on every document (its page buffers and font embedding), which would leave the
// target to fuzz Qt instead of the layouts. PrintToPdf is the same drawing on a QPrinter, and
// the writer's tests print PDFs.
//
// The seeds are the shipped layouts (data/reports).
#include "app/core/common/report_writer.h"

#include "platform/fs/path_map.h"
#include "tools/dbfbuild/table_builder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPaintEngine>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Rows of the print table of the area page, with the field types a layout meets.
const char kTable[] = R"(TABLE FLBI
FIELD CODE_NR C 10
FIELD BEZEICHN C 40
FIELD FLAECHE N 12 2
FIELD FLAECHE2 N 10 4
FIELD OBJ_ID N 10
FIELD LFD_NUM N 4
FIELD WERT1 N 8 2
FIELD WERT2 N 8 2
FIELD WERT3 N 8 2
FIELD DATUM D
FIELD FERTIG L
FIELD INFO M
TAG CODE_NR UPPER(CODE_NR)
COLUMNS CODE_NR|BEZEICHN|FLAECHE|FLAECHE2|OBJ_ID|LFD_NUM|WERT1|WERT2|WERT3|DATUM|FERTIG|INFO
ROWS
01100|Wohnbauflächen|1234.50|0.1235|17|1|0.35|1.2|0|20240131|T|Größe nach Plan
01120|Reine Wohngebiete|99.99|0.0100|18|2|0|0|0||F|
03100|Straßenbegrenzungslinie|0|0|19|3|0.7|0|0|19991231||Zeile 1
)";

const char kSchema[] = R"(TABLE FLPR
FIELD F C 120
COLUMNS F
ROWS
Kumulierter Nachweis der Flächen
)";

constexpr int kTableRows = 3;

QString gDir;

// A paint engine that draws nothing: the painter still lays out every text and clips every
// cell before it hands them over.
class NullEngine : public QPaintEngine {
public:
    NullEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }
};

// An A4 page as the writer's PDF printer has it (high resolution, full page), in either
// orientation.
class PageDevice : public QPaintDevice {
public:
    explicit PageDevice(bool landscape) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setFullPage(true);
        for (int m = PdmWidth; m <= PdmDevicePixelRatioScaled; ++m)
            metrics_[m] = measure(printer, static_cast<PaintDeviceMetric>(m));
    }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override { return metrics_[m]; }

private:
    static int measure(const QPrinter& printer, PaintDeviceMetric m) {
        switch (m) {
        case PdmWidth: return printer.width();
        case PdmHeight: return printer.height();
        case PdmWidthMM: return printer.widthMM();
        case PdmHeightMM: return printer.heightMM();
        case PdmNumColors: return printer.colorCount();
        case PdmDepth: return printer.depth();
        case PdmDpiX: return printer.logicalDpiX();
        case PdmDpiY: return printer.logicalDpiY();
        case PdmPhysicalDpiX: return printer.physicalDpiX();
        case PdmPhysicalDpiY: return printer.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
    int metrics_[PdmDevicePixelRatioScaled + 1] = {};
    mutable NullEngine engine_;
};

}  // namespace

// Fontconfig keeps the fonts it has looked up in caches of its own for the life of the process,
// which the leak check would take for leaks of the first inputs that print.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kv-rpt-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kv-rpt-fuzz-XXXXXX"));
    gDir = dir.path();
    for (const char* source : {kTable, kSchema})
        if (!dbfbuild::buildFromText(QString::fromUtf8(source), gDir)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const QString layout = gDir + QStringLiteral("/FUZZ.RPT");
    {
        QFile file(layout);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    marovelion::RpReport report(nullptr, platform::fs::windowsPath(layout), platform::fs::windowsPath(gDir) + u'\\',
                                {{QStringLiteral("fl_bi"), QStringLiteral("FLBI.DBF"), QString()},
                                 {QStringLiteral("flpr"), QStringLiteral("FLPR.DBF"), QString()}});
    if (!report.IsValid()) {
        if (report.Loaded().message().isEmpty()) std::abort();  // a refusal says why
        return 0;
    }
    const std::vector<QStringList> rows = report.Rows();
    if (rows.size() > kTableRows) std::abort();
    for (const QStringList& row : rows)
        if (row.size() != qsizetype(report.Layout().columns.size())) std::abort();
    static PageDevice portrait(false), landscape(true);
    int breaks = 0;
    const int pages = report.Render(
        report.Layout().landscape ? &landscape : &portrait, [&breaks] { ++breaks; }, QString());
    if (pages < 1 || breaks != pages - 1) std::abort();
    report.Close();
    return 0;
}
