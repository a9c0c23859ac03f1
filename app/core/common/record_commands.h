// Record commands of the main program's data windows.
//
// Every data window of the program answers these members by name (menu items "&Neu",
// "Löschen", "&Kopieren", "&Tabelle", "&Formular" and automation clients): they are added to
// all data windows when this library is loaded; a window's own member of the same name wins.
// Each works on the window's table and does nothing without one.
//
// Saving commits the form's values under a lock of the current record; when the lock is
// refused a warning box owned by the window says "Datensatz konnte nicht gesperrt werden,
// Daten nicht gespeichert!" and nothing is written; the lock is released in either case. A value
// the table refuses (too long for its field, a character it cannot store, no value of the
// field's type) writes nothing of the form: one box names the field and its width, the typing
// stays in the window, and the view neither switches nor saves.
// A box's loop serves other calls: a window closed meanwhile is left alone after it (no view
// switch, no save, no deletion), and the deletion asked about is that of the record that was
// current when the question came.
#pragma once

#include "lib/my_data_window.h"

namespace marovelion {

// Saves the current record under a lock, then switches the view.
void VIEWAS(platform::gui::DataWindow& window, platform::gui::DataView view);
void VIEWTABLE(platform::gui::DataWindow& window);
void VIEWFORM(platform::gui::DataWindow& window);
// Saves under a lock, then the table's own save, whether the lock was granted or not.
void SAVERECORD(platform::gui::DataWindow& window);
// New and copy leave the current record: the window's save question (MayLeaveRecord) comes
// first, and a window kept where it is gets neither.
// Appends a record.
void DS_NEU(platform::gui::DataWindow& window);
// Deletes the current record after the question "Datensatz löschen" was answered Yes.
void DS_DELETE(platform::gui::DataWindow& window);
// Appends a copy of the current record (all fields) and shows it.
void DS_COPY(platform::gui::DataWindow& window);

// Adds the members above to every data window (done once when the library loads).
void InstallRecordCommands();

}  // namespace marovelion
