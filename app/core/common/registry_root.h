// The program's key under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, below which every setting
// of Marovelion, the designation server and the libraries lies ("Extras", "Fenster",
// "Projekte", "Projekt", "Objektverwaltung", "Projektmanager", ...). One spelling, so that a
// setting written by one part is the one another reads.
#pragma once

#include <QString>

namespace marovelion {

inline const QString kRegistryRoot = QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5");

}  // namespace marovelion
