// The raster add-on the preferences name ("Zusatz-Rasterprogramm" below ROOT\Extras), read in
// one place: the add-on page of the preferences chooses its entry by it, and a drawing's start
// loads that add-on's module by it.
//
// A text that holds "Autodesk" names CAD Overlay, its module in "Zusatz-CADOverlay"; else one
// that holds "Tessel" names CAD Raster PRO, its module in "Zusatz-CADRaster" (the page stores
// its entry's whole text, "Autodesk (CAD Overlay)" or "Tessel (CAD Raster PRO)"; older versions
// stored shorter ones). Letter case counts. Any other text names none.
#pragma once

#include <QString>

namespace marovelion {

enum class RasterProgram { None, CadRaster, CadOverlay };

RasterProgram rasterProgramOf(const QString& stored);

// The value below ROOT\Extras that holds the program's module; empty for none.
QString rasterModuleValueName(RasterProgram program);

}  // namespace marovelion
