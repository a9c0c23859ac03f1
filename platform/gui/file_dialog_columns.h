// Qt's file and folder pickers write a file's size and date in the machine's locale (Qt's
// file system model asks QLocale::system(), not the default the program sets), so on a machine
// set to "C" a German dialog shows "18 Dec 2026" and "140 bytes". showColumnsInDefaultLocale()
// puts a proxy in front of the dialog's model that writes both columns in the default locale,
// as every other text of the program follows it, and gives the size, type and date columns
// the width of their German texts; sorting stays the model's own.
#pragma once

class QFileDialog;

namespace platform::gui {

// Call before the dialog is shown; the proxy belongs to the dialog.
void showColumnsInDefaultLocale(QFileDialog& dialog);

}  // namespace platform::gui
