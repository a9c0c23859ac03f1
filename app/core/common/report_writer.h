// The report writer: a report layout of ours over bound tables, printed through Qt's print
// support (print preview, printers and PDF).
//
// Layout file (a settings file, documented in data/reports/README.md; UTF-8, or what an editor
// wrote: Windows-1252, UTF-16 or UTF-8 with a byte-order mark):
//   [Report]  Title, Subtitle, Table (the alias of a binding), Filter (an xBase expression),
//             Order (a tag), Orientation (Portrait/Landscape)
//   [Column1] ... [ColumnN]  Field, Heading, Width (millimetres), Align (Left/Right/Center)
//   [Footer]  Text, where {PAGE} and {PAGES} stand for the page number and count
// A cell prints its field's text without the blanks around it; each leading tab indents it.
// A report is valid when its layout reads, names a bound table and at least one column, and
// every column's field exists in that table.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QWidget;

namespace marovelion {

struct RpTableBinding {
    QString alias;
    QString table;  // file name in the data directory
    QString index;
};

struct RpColumn {
    QString field;
    QString heading;
    double widthMm = 30;
    Qt::Alignment align = Qt::AlignLeft;
};

struct RpLayout {
    QString title;
    QString subtitle;
    QString table;
    QString filter;
    QString order;
    bool landscape = false;
    std::vector<RpColumn> columns;
    QString footer;
};

class RpReport {
public:
    // Paths are Windows paths; the layout file is read at once, the table when printing.
    RpReport(QWidget* owner, const QString& layoutFile, const QString& dataDirectory,
             std::vector<RpTableBinding> bindings);
    ~RpReport();

    bool IsValid() const;
    // How reading the layout and opening its table went: the German reason when the report
    // is not valid. IsValid() answers it, until Close().
    const platform::Status& Loaded() const;
    const RpLayout& Layout() const;

    // Shows the print preview (caption `caption`) from which the user prints or saves; the
    // document is named `title` (or after `printFile` without a title). While the pages are
    // made, `progressText` is shown. True when printed.
    bool Print(const QString& title, const QString& printFile, const QString& caption, const QString& progressText);
    // Writes the report as a PDF file (native path); the title heads every page.
    bool PrintToPdf(const QString& nativePdfPath, const QString& title);
    // Draws the pages as the two above do, on `device` (a page of a printer's size and
    // resolution), calling `newPage` between two pages; the number of pages (0: not valid).
    int Render(QPaintDevice* device, const std::function<void()>& newPage, const QString& title) const;

    // The body rows as printed (tests).
    std::vector<QStringList> Rows() const;

    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a layout file (native path).
platform::Result<RpLayout> ReadReportLayout(const QString& nativePath);

}  // namespace marovelion
