// Printing a balance through the report writer: a table page with its layout ("flbil.rpt",
// "Linbil.rpt", "Mengbil.rpt") and the schema page with "FlBilSch.rpt", each layout in the
// data directory.
//
// A print reads a print table of its own in a private temporary directory that lives as long
// as the print: for a table page its rows in code order, an empty row, the sum heading and one
// row per code group (the writer prints the rows of one table, so the sums at the end come as
// rows of it); for the schema page FLPR.DBF with one field F, one row per print line. Two
// windows or two workstations therefore never print each other's data.
#pragma once

#include "app/balances/balance_tables.h"
#include "app/core/common/report_writer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;

namespace marovelion {

class BalancePrint {
public:
    // A table page's print (the table is walked from its first row and left there). `progress`
    // is told the rows written of all; it answers false to cancel ("Der Druck wurde
    // abgebrochen.", nothing left behind). A failure when the print table could not be made.
    static platform::Result<std::unique_ptr<BalancePrint>> forTablePage(
        QWidget* owner, MyServer& table, BalanceKind kind,
        const std::function<bool(int done, int total)>& progress = {});
    // The schema page's print: each line (level - 1) tab characters, then its text.
    static platform::Result<std::unique_ptr<BalancePrint>> forSchema(QWidget* owner, const QStringList& levelledLines);

    // False when the layout is not valid (Report()->Loaded() tells why).
    bool IsValid() const { return report_ && report_->IsValid(); }
    RpReport* Report() const { return report_.get(); }
    // The print table (Windows path); it goes with the print object.
    QString PrintTable() const { return table_; }
    // The preview from which the user prints (title, print file, caption, progress text as the
    // page's print gives them).
    bool Preview();
    bool PrintToPdf(const QString& nativePdfPath);

private:
    BalancePrint() = default;
    QTemporaryDir dir_;
    QString table_;
    QString title_, printFile_, progress_;
    std::unique_ptr<RpReport> report_;
};

// The layout file of a page, and the titles of its print.
QString printLayoutOf(BalanceKind kind);

}  // namespace marovelion
