// KV_TB, the Topobase link, as the rest of the program reaches it.
#pragma once

#include <QString>

class QWidget;

namespace kv_tb {

int libraryVersion();

// The modeless dialog that exports the active drawing of the CAD program to Topobase; the
// caller shows it and brings it to the front. `password` is the Topobase password the user
// entered, `dataDirectory` the project's data directory.
QWidget* wdlgTBExport(QWidget* owner, const QString& password, const QString& dataDirectory);

// After the user confirmed, inserts every drawing of `directory` into the active drawing and
// erases the inserts again, which builds the Topobase template drawing.
void CreateTBDWT(const QString& directory);

}  // namespace kv_tb
