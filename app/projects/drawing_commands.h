// The commands of the drawing page that act on drawing files and on the CAD program: open,
// new, attach to the map project, the raster add-on, and the texts they send.
//
// Every text that carries a path goes through the LISP quoting of the CAD link (acad_lisp.h):
// a path with quotes, backslashes or semicolons reaches the CAD program as data, and one that
// no quoting can keep harmless (a control character) is refused; the command then reports the
// refusal in its error box and sends nothing of it. Drawing names taken from the list or from
// the new-drawing dialog name a file in the drawings directory only.
#pragma once

#include "app/core/cad/acad_link.h"
#include "app/projects/wdlg_acad_start.h"

#include <QString>

class QWidget;

namespace marovelion {

namespace drawing_texts {
platform::Result<QString> openTcd(const QString& path);    // (command "ropenex&<path>")
platform::Result<QString> dxfIn(const QString& path);      // (command "_dxfin" "<path>")
platform::Result<QString> mapAttach(const QString& path);  // (KV_MapAttach "<path>")
inline QString zoomExtents() { return QStringLiteral("(command \"_zoom\" \"_e\") "); }
inline QString mapWorkspaceOn() { return QStringLiteral("(command \"_mapwspace\" \"_on\") "); }
inline QString global() { return QStringLiteral("global "); }
inline QString kv() { return QStringLiteral("kv "); }
}  // namespace drawing_texts

// Loads the raster add-on named by the preferences ("Zusatz-Rasterladen" 1, the program
// "Zusatz-Rasterprogramm" with "Autodesk" or "Tessel", its module "Zusatz-CADOverlay" or
// "Zusatz-CADRaster"); nothing when none is configured.
void LOADRASTER(AcadLink& link);

// Opens the start file (when it names a file of the drawings directory; it is emptied then) or
// else the selected drawing; with neither, warns after starting the CAD program. Answers the
// caption text handed to the CAD program ("[<file>]").
QString openDrawing(AcadLink& link, QWidget* owner, const QString& drawingsDirectory, QString& startFile,
                    const QString& selectedName);

// The new-drawing dialog and the drawing it names; answers the drawing's path, empty when the
// dialog was not confirmed, the name was refused, or the owner's window closed meanwhile.
QString newDrawing(AcadLink& link, QWidget* owner, const QString& drawingsDirectory,
                   NewDrawingOwnerValues& ownerValues);

// Attaches the selected drawing to the map project of the CAD program.
void attachDrawing(AcadLink& link, const QString& drawingsDirectory, const QString& selectedName);

}  // namespace marovelion
