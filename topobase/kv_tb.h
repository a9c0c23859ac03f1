// KV_TB, the Topobase link, as the rest of the program reaches it.
#pragma once

#include <QList>
#include <QString>

class QWidget;
namespace platform::gui {
class DialogWindow;
}

namespace marovelion {

int libraryVersion();

// Enters the Topobase control's library into the program's registration: whoever starts the
// program has the control registered, as the program's own automation server is.
void RegisterTopobase();

// The modeless dialog that exports the active drawing of the CAD program to Topobase; the
// caller shows it and brings it to the front. `password` is the Topobase password the user
// entered, `dataDirectory` the project's data directory.
QWidget* makeWdlgTBExport(QWidget* owner, const QString& password, const QString& dataDirectory);

// The modal display-model dialog "TB-Darstellungsmodell" over the catalogue table of the
// current object profile (its full path) with the Topobase password the user entered; the
// caller runs it (platform::gui::DialogWindow::Show) and deletes it.
platform::gui::DialogWindow* makeWdlgTBDA(QWidget* owner, const QString& catalogueTable, const QString& password);

// After the user confirmed, inserts every drawing of `directory` into the active drawing and
// erases the inserts again, which builds the Topobase template drawing.
void CreateTBDWT(const QString& directory);

// Writes the number of model-space entities of the active drawing and the "Korvalin_NT" values
// of every entity to the debug output.
void TB_test();

// The direction of a polyline's first segment in degrees (0 up to 180) from its coordinate
// list (x1, y1, x2, y2, ...).
double GetWinkel(const QList<double>& coordinates);

// The insert command of the template drawing builder for one drawing file.
QString templateInsertCommand(const QString& path);

}  // namespace marovelion
