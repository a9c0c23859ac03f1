// The balances as the rest of the program reaches them: the shell command the composition root
// enters, and the services the project window calls for a drawing's balance results.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <memory>

class MyServer;
class QWidget;

namespace marovelion {

// The shell command EXTRASFLBIL and the start-up's check of the schema tables.
void RegisterBalances();

// Caption of the warning of a CREATEOBJEKTDB that failed.
inline constexpr char16_t kResultTableFailureCaption[] = u"Fehler beim Erzeugen der Sachdatenbank!";
// CHKFLBILINDEX: opens the balance schema tables through their table classes and closes them
// again, so that both tables and their indexes exist before any window uses them.
void CHKFLBILINDEX();

// Creates the balance result table directory + upper(trim(type)) + "_" + trim(name) + ".DBF"
// (type FL, LI or ME; `decimals` the text of the area's decimals). An existing table of that
// name is replaced only once the new one exists, so a failure keeps it. Shows its status line;
// a failure's text is the warning that the caller shows under kResultTableFailureCaption.
platform::Status CREATEOBJEKTDB(const QString& name, const QString& decimals, const QString& type,
                                const QString& directory);

// Opens a balance result table (path without extension) with its tags CODE_NR and OBJ_ID
// rebuilt, order CODE_NR selected; null when it cannot be opened.
std::unique_ptr<MyServer> FLSERVER(const QString& fileWithoutExtension);

// The balance window over an FL_ table and its LI_ and ME_ siblings (found from the FL_ path,
// which need not exist itself). A top-level window owned by `owner`, above all other windows
// when `onTop`; the caller shows it, hides it, and destroys it (delete or deleteLater); the
// close box ends it by itself. Null when it has no page to show (it has then said so) and
// closed itself.
QWidget* WDTAFLBIL(QWidget* owner, const QString& flTablePath, bool onTop);

// The object-list window over the FL_, LI_ and ME_ tables of a drawing in `directory`
// (directory + prefix + name + ".DBF"); on top of other windows, shown by the caller, ended
// with close (it deletes itself then).
QWidget* WEXPLOBJTOP(QWidget* owner, const QString& directory, const QString& drawingName);

}  // namespace marovelion
