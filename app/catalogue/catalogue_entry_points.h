// The entry to the catalogue window: the shell command EXTRASOBJEKTVERWALTUNG (menu item
// "&Aktuelles Profil bearbeiten", Ctrl+O) and, through the shell, the automation request
// STARTOBJVW(code, tab), with which the designation server opens the catalogue at a designation.
//
// Every call opens a window of its own. When a catalogue password is set, it is asked first
// (masked, "Bitte geben Sie das Passwort ein!"); a cancelled prompt opens nothing, a wrong
// password shows "Objektverwaltung - Sicherheit" and opens nothing. Then the current directory
// goes back to the one at program start, the window opens on the tab (the default tab when
// none is given) and, for a non-empty code, moves to that designation (a code that does not
// exist leaves it on the first designation).
#pragma once

#include <QString>

namespace marovelion {

class MYSHELLWINDOW;
class wdtaObjVerw;

// Opens a catalogue window; none when the password check stopped it.
wdtaObjVerw* openObjectCatalogue(MYSHELLWINDOW& shell, const QString& code, const QString& tab);

// Enters the opener into the shell (the command is a row of the catalogue's table).
void registerCatalogueWindow();

}  // namespace marovelion
