// The balance as a workbook: one worksheet per table page (1 "Flächenbilanz", 2
// "Längenbilanz", 3 "Mengenbilanz") and, with the schema page, a fourth
// ("Flächenbilanzschema"), written as a genuine .xlsx file and then opened with the desktop's
// program for .xlsx files when one is registered.
//
// The sheets are laid out first (WorkbookSheet, rows and columns counted from 1) and written
// afterwards, so that what a page puts where can be looked at without a file. A workbook is
// written to a temporary file beside its target and takes the target's name only when it is
// complete: a cancelled or failed export leaves no half-written file.
#pragma once

#include "app/balances/balance_tables.h"
#include "platform/base/result.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace marovelion {

struct WorkbookCell {
    int row = 1;
    int column = 1;
    QVariant value;     // a QString or a double
    int decimals = -1;  // a number's shown decimals; -1: as it comes
};

struct WorkbookSheet {
    int number = 1;
    QString name;
    bool activate = false;
    std::vector<WorkbookCell> cells;
    std::vector<int> fitColumns;  // columns sized to their content
};

// The balance's name in the titles: the FL_ path without the "FL_" of its file name and
// without ".DBF" (directory and drawing name).
QString balanceNameOf(const QString& flTablePath);

// The worksheet of a table page, from the table's first row in its order (left on its first row).
WorkbookSheet tablePageSheet(MyServer& table, BalanceKind kind, const QString& flTablePath);

// Writes the sheets that hold cells, in the order of their numbers (a page the balance lacks
// leaves no empty sheet; with none at all nothing is written and the reason is given). `progress`
// is told the cells written so far of all; it answers false to cancel. Fails with the German
// reason, also when cancelled ("Der Export wurde abgebrochen.").
platform::Status writeWorkbook(const QString& windowsPath, std::vector<WorkbookSheet> sheets,
                               const std::function<bool(int done, int total)>& progress = {});

// Whether the desktop names a program for .xlsx files (its MIME applications), and opening a
// file with it (xdg-open, started with the path as its one argument), or why it was not opened.
// Tests replace the opener.
bool desktopHasSpreadsheetProgram();
platform::Status openWithDesktop(const QString& windowsPath);
void setDesktopOpenerForTest(std::function<void(const QString& nativePath)> opener);

// The export of a balance window: asks where to save (the drawing's name with ".xlsx" beside
// its tables), writes the sheets with a progress dialog that can cancel, opens the workbook.
// Answers the file written, empty when cancelled or failed (a failure is shown).
QString exportBalanceWorkbook(QWidget* owner, const QString& flTablePath, std::vector<WorkbookSheet> sheets);

}  // namespace marovelion
