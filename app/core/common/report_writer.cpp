/*
 * Prints a table as a paged list described by a layout file in INI form. The constructor does the
 * loading: it maps the path, reads the layout and opens the bound table read-only with its order
 * and filter; the first failure is kept as the status and leaves the report invalid. PDF output
 * and print preview share one render routine, which reads the rows from the table and asks its
 * caller for new pages through a callback. Close() gives up the table, after which nothing more is
 * printed.
 */
#include "app/core/common/report_writer.h"

#include "platform/base/text_file.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>

namespace marovelion {

namespace {

// Kept free on all four sides by render() itself, since the printers below are set to full page
// and measure from the edge of the paper.
constexpr double kMarginMm = 15;
// How far one leading tab of a cell indents its text.
constexpr double kTabIndentMm = 6;

// Counting stops at the first other character: "\t\tA\tB" gives 2, an empty text 0.
int leadingTabs(const QString& text) {
    int tabs = 0;
    while (tabs < text.size() && text[tabs] == u'\t') ++tabs;
    return tabs;
}

// A cell as printed: the blanks around its text go, its leading tabs stay (they indent it, as
// the levels of the balance schema's lines do).
QString cellText(const QString& stored) {
    // "\t\t Kasse " becomes two tabs and "Kasse". A blank in front of the tabs makes the count 0,
    // and trimming then removes those tabs as well.
    const int tabs = leadingTabs(stored);
    return QString(tabs, u'\t') + stored.mid(tabs).trimmed();
}

// Section names and keys are stored in lower case, so lookups must use lower case; values keep
// their spelling. A key given twice keeps its last value, and keys before the first section header
// go under an empty section name.
QMap<QString, QMap<QString, QString>> readIni(const QByteArray& bytes) {
    QMap<QString, QMap<QString, QString>> sections;
    QString section;
    for (QString line : platform::decodeTextFile(bytes).text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            // Creates the entry even if no key follows. An empty [Column2] thus counts as present
            // and is reported as a column without a field, instead of quietly ending the list of
            // columns.
            sections[section];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first equals sign only, so a filter expression may contain more of them:
        // filter=A=1 gives the value "A=1". Lines without one, or with nothing before it, are
        // skipped.
        if (eq > 0) sections[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    return sections;
}

}  // namespace

platform::Result<RpLayout> ReadReportLayout(const QString& nativePath) {
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Status::failure(QStringLiteral("Die Druckvorlage %1 fehlt").arg(nativePath));
    const auto ini = readIni(file.readAll());
    const auto report = ini.value(QStringLiteral("report"));
    RpLayout read;
    RpLayout* layout = &read;
    layout->title = report.value(QStringLiteral("title"));
    layout->subtitle = report.value(QStringLiteral("subtitle"));
    layout->table = report.value(QStringLiteral("table"));
    layout->filter = report.value(QStringLiteral("filter"));
    layout->order = report.value(QStringLiteral("order"));
    layout->landscape =
        report.value(QStringLiteral("orientation")).compare(QStringLiteral("Landscape"), Qt::CaseInsensitive) == 0;
    layout->footer = ini.value(QStringLiteral("footer")).value(QStringLiteral("text"));
    // Columns count up from 1 without gaps: with column1, column2 and column4 the loop ends at 3
    // and column4 is not read.
    for (int n = 1; ini.contains(QStringLiteral("column%1").arg(n)); ++n) {
        const auto c = ini.value(QStringLiteral("column%1").arg(n));
        RpColumn column;
        column.field = c.value(QStringLiteral("field"));
        // The field name stands in only when the heading key is missing; a key with an empty value
        // gives an empty heading.
        column.heading = c.value(QStringLiteral("heading"), column.field);
        bool ok = false;
        const double width = c.value(QStringLiteral("width")).toDouble(&ok);
        column.widthMm = ok && width > 0 ? width : 30;
        const QString align = c.value(QStringLiteral("align")).toLower();
        column.align = align == u"right" ? Qt::AlignRight : align == u"center" ? Qt::AlignHCenter : Qt::AlignLeft;
        if (column.field.isEmpty())
            return platform::Status::failure(QStringLiteral("Spalte %1 der Druckvorlage nennt kein Feld").arg(n));
        layout->columns.push_back(column);
    }
    if (layout->table.isEmpty() || layout->columns.empty())
        return platform::Status::failure(QStringLiteral("Die Druckvorlage nennt keine Tabelle oder keine Spalten"));
    return read;
}

// State of one report. The table stays open from construction until Close(), and valid is set only
// once table, fields, order and filter were all accepted. The const methods rows() and render()
// still move the table's current record.
struct RpReport::Impl {
    QPointer<QWidget> owner;
    QString dataDirectory;
    std::vector<RpTableBinding> bindings;
    RpLayout layout;
    platform::Status loaded;
    bool valid = false;
    std::unique_ptr<platform::xbase::Table> table;

    // Finds the binding for the layout's table name and prepares the table for reading. It needs
    // layout, bindings and dataDirectory to be filled in already.
    platform::Status openTable() {
        const RpTableBinding* binding = nullptr;
        // The search does not stop at a match, so of several bindings with the same alias the last
        // one counts.
        for (const auto& b : bindings)
            if (b.alias.compare(layout.table, Qt::CaseInsensitive) == 0) binding = &b;
        if (!binding)
            return platform::Status::failure(QStringLiteral("Die Tabelle %1 ist nicht gebunden").arg(layout.table));
        platform::xbase::OpenOptions options;
        options.readOnly = true;
        // Directory and file name are joined as they are, so the separator has to be part of one
        // of them.
        auto opened = platform::xbase::Table::open(dataDirectory + binding->table, options);
        if (auto f = opened.failure()) return *f;
        table = std::move(opened).value();
        // Position 0 means there is no such field. Checking here turns a misspelt column into a
        // load failure; rows() would merely print it as blank cells.
        for (const RpColumn& c : layout.columns)
            if (table->fieldPos(c.field) == 0)
                return platform::Status::failure(
                    QStringLiteral("Das Feld %1 fehlt in %2").arg(c.field, binding->table));
        if (!layout.order.isEmpty())
            if (auto f = table->setOrder(layout.order).failure()) return *f;
        if (!layout.filter.isEmpty())
            if (auto f = table->setFilter(layout.filter).failure()) return *f;
        return {};
    }

    std::vector<QStringList> rows() const {
        std::vector<QStringList> result;
        if (!table || !table->goTop().ok()) return result;
        while (!table->eof()) {
            QStringList row;
            for (const RpColumn& c : layout.columns) {
                const auto value = table->fieldGet(c.field);
                // A value that cannot be read becomes an empty cell, so the cells stay in step
                // with the layout's columns.
                row << (value.ok() ? cellText(value.value().toDisplayText()) : QString());
            }
            result.push_back(row);
            // A failed skip ends the list with the rows gathered so far; going on would add the
            // same record without end.
            if (!table->skip(1).ok()) break;
        }
        return result;
    }

    // Draws all pages and returns their number. The painter ends when this method returns, so the
    // output is complete only then.
    int render(QPaintDevice* device, const std::function<void()>& newPage, const QString& title) const {
        QPainter painter(device);
        // Device units per millimetre: at 300 dpi about 11.8, which makes the 15 mm margin about
        // 177 units.
        const double mm = device->logicalDpiX() / 25.4;
        const QRectF page(kMarginMm * mm, kMarginMm * mm, device->width() - 2 * kMarginMm * mm,
                          device->height() - 2 * kMarginMm * mm);
        QFont titleFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        QFont smallFont(QStringLiteral("DejaVu Sans"), 9);
        QFont headFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
        // No ligatures: the words of the print stay searchable letter by letter in a PDF.
        for (QFont* font : {&titleFont, &smallFont, &headFont}) font->setStyleStrategy(QFont::PreferNoShaping);
        // All rows are fetched before the first page is drawn, because the page total for the
        // footer depends on their number.
        const std::vector<QStringList> body = rows();
        const double rowHeight = QFontMetricsF(smallFont, device).height() * 1.35;
        // The title takes the first 9 mm and the subtitle line runs from 10 to 16 mm; the table
        // starts 10 mm below that.
        const double headTop = page.top() + 26 * mm;
        // Leaves 10 mm for the footer and takes off one row for the headings. On A4 landscape 144
        // mm remain, which at 5 mm a row is 28 rows, so 27 of data. The lower limit of 1 also
        // keeps the next line from dividing by zero.
        const int perPage = std::max(1, static_cast<int>((page.bottom() - 10 * mm - headTop) / rowHeight) - 1);
        // Rounds up: 55 rows at 27 a page give (55 + 26) / 27 = 3 pages. An empty table still gets
        // one page with its headings.
        const int pages = std::max(1, static_cast<int>((body.size() + perPage - 1) / perPage));
        double totalWidth = 0;
        for (const RpColumn& c : layout.columns) totalWidth += c.widthMm * mm;
        // Only shrinks: columns of 225 mm on 180 mm of usable width are scaled by 0.8, while
        // narrower tables keep their widths.
        const double scale = totalWidth > page.width() ? page.width() / totalWidth : 1.0;

        for (int p = 0; p < pages; ++p) {
            // The printer already stands on its first page, so a new one is asked for only from
            // the second on.
            if (p > 0) newPage();
            painter.setFont(titleFont);
            painter.drawText(QRectF(page.left(), page.top(), page.width(), 9 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                             title.isEmpty() ? layout.title : title);
            painter.setFont(smallFont);
            painter.drawText(QRectF(page.left(), page.top() + 10 * mm, page.width(), 6 * mm),
                             Qt::AlignLeft | Qt::AlignVCenter, layout.subtitle);
            painter.drawText(QRectF(page.left(), page.top() + 10 * mm, page.width(), 6 * mm),
                             Qt::AlignRight | Qt::AlignVCenter,
                             QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
            double y = headTop;
            // Draws one row at y and moves y down for the next. It uses the font the caller has
            // set, also for measuring the text.
            auto drawRow = [&](const QStringList& cells, bool heading) {
                double x = page.left();
                if (heading) painter.fillRect(QRectF(x, y, totalWidth * scale, rowHeight), QColor(225, 232, 240));
                for (int i = 0; i < static_cast<int>(layout.columns.size()); ++i) {
                    const double w = layout.columns[static_cast<size_t>(i)].widthMm * mm * scale;
                    const QRectF cell(x, y, w, rowHeight);
                    painter.drawRect(cell);
                    const int tabs = leadingTabs(cells.value(i));
                    // The indent leaves at least 3 mm of the column: five tabs in a 30 mm column
                    // ask for 30 mm and get 27. A column under 3 mm gets no indent.
                    const double indent = std::min(tabs * kTabIndentMm * mm, std::max(0.0, w - 3 * mm));
                    const QString text = QFontMetricsF(painter.font(), device)
                                             .elidedText(cells.value(i).mid(tabs), Qt::ElideRight, w - 2 * mm - indent);
                    painter.drawText(cell.adjusted(1 * mm + indent, 0, -1 * mm, 0),
                                     layout.columns[static_cast<size_t>(i)].align | Qt::AlignVCenter, text);
                    x += w;
                }
                y += rowHeight;
            };
            painter.setFont(headFont);
            QStringList headings;
            for (const RpColumn& c : layout.columns) headings << c.heading;
            drawRow(headings, true);
            painter.setFont(smallFont);
            // With 55 rows and 27 a page, the third page covers only row index 54.
            for (int r = p * perPage; r < std::min<int>(static_cast<int>(body.size()), (p + 1) * perPage); ++r)
                drawRow(body[static_cast<size_t>(r)], false);
            // Works on a copy so that the placeholders are still there for the next page. The
            // closing brace keeps the first replacement from touching {PAGES}.
            QString footer = layout.footer;
            footer.replace(QStringLiteral("{PAGE}"), QString::number(p + 1));
            footer.replace(QStringLiteral("{PAGES}"), QString::number(pages));
            painter.drawText(QRectF(page.left(), page.bottom() - 6 * mm, page.width(), 6 * mm),
                             Qt::AlignHCenter | Qt::AlignVCenter, footer);
        }
        return pages;
    }
};

// Reports failure through Loaded() and IsValid(); on an early return no table has been opened.
RpReport::RpReport(QWidget* owner, const QString& layoutFile, const QString& dataDirectory,
                   std::vector<RpTableBinding> bindings)
    : impl_(std::make_unique<Impl>()) {
    impl_->owner = owner;
    impl_->dataDirectory = dataDirectory;
    impl_->bindings = std::move(bindings);
    const auto native = platform::fs::nativePath(layoutFile);
    if (auto f = native.failure()) {
        impl_->loaded = *f;
        return;
    }
    platform::Result<RpLayout> layout = ReadReportLayout(native.value());
    if (auto f = layout.failure()) {
        impl_->loaded = *f;
        return;
    }
    // Has to come before openTable(), which reads the table name, columns, order and filter from
    // here.
    impl_->layout = std::move(layout).value();
    impl_->loaded = impl_->openTable();
    impl_->valid = impl_->loaded.ok();
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
RpReport::~RpReport() = default;

bool RpReport::IsValid() const { return impl_->valid; }
const platform::Status& RpReport::Loaded() const { return impl_->loaded; }
const RpLayout& RpReport::Layout() const { return impl_->layout; }
std::vector<QStringList> RpReport::Rows() const { return impl_->rows(); }

// 0 means the report is not valid; a valid one yields at least one page.
int RpReport::Render(QPaintDevice* device, const std::function<void()>& newPage, const QString& title) const {
    return impl_->valid ? impl_->render(device, newPage, title) : 0;
}

// May be called again, as the table pointer is then null. The layout stays readable, while Rows()
// returns an empty list.
void RpReport::Close() {
    // The table was opened read-only: its close has nothing to write back that could fail.
    if (impl_->table) (void)impl_->table->close();
    impl_->table.reset();
    impl_->valid = false;
}

bool RpReport::PrintToPdf(const QString& nativePdfPath, const QString& title) {
    if (!impl_->valid) return false;
    // The same printer path as the print preview, with Qt's PDF engine as the printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(nativePdfPath);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Korvalin Marovelion 5"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(impl_->layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    impl_->render(
        &printer, [&printer] { printer.newPage(); }, title);
    // Success is judged by the file, which is finished by now because render() has ended its
    // painter. A missing file has size 0.
    return QFileInfo(nativePdfPath).size() > 0;
}

bool RpReport::Print(const QString& title, const QString& printFile, const QString& caption,
                     const QString& progressText) {
    if (!impl_->valid) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageOrientation(impl_->layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    // The print dialog of the preview offers its own file output (PDF); the writer's print
    // file name only names the document there.
    if (!printFile.isEmpty()) printer.setDocName(title.isEmpty() ? QFileInfo(printFile).completeBaseName() : title);
    printer.setCreator(QStringLiteral("Korvalin Marovelion 5"));
    // The preview is its owner's alone: a window closed from inside the preview's loop takes
    // it along, and the print then did not happen.
    QPointer<QPrintPreviewDialog> preview(new QPrintPreviewDialog(&printer, impl_->owner));
    preview->setWindowTitle(caption);
    bool printed = false;
    // The preview may ask for the pages more than once and names the printer to draw on, so the
    // pages go to target. Each request reads the rows again.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [&](QPrinter* target) {
        // No event is handled while the pages are made, so the progress outlives nothing it
        // stands on.
        QProgressDialog progress(progressText, QString(), 0, 0, preview);
        progress.setWindowTitle(caption);
        // Without this the dialog would wait for its default delay before showing.
        progress.setMinimumDuration(0);
        progress.show();
        // Painted at once: handling events here would run the preview's own queued events
        // before its loop starts.
        progress.repaint();
        impl_->render(
            target, [target] { target->newPage(); }, title);
        printed = true;
    });
    const int result = platform::gui::ModalSeam::instance().runDialog(preview);
    // The pointer has become null if the owner was destroyed during the loop and took the preview
    // with it.
    if (!preview) return false;
    // Deleted while the printer it refers to still exists.
    delete preview.data();
    // Showing the preview already sets printed, so the dialog must have been accepted as well.
    return printed && result == QDialog::Accepted;
}

}  // namespace marovelion
