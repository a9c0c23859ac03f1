/*
 * Turns the stored add-on text into an enum value, and that into the name of the value holding its
 * module. Text with both words counts as CadOverlay, since that test comes first.
 */
#include "app/core/common/raster_program.h"

namespace marovelion {

RasterProgram rasterProgramOf(const QString& stored) {
    if (stored.contains(QLatin1String("Autodesk"))) return RasterProgram::CadOverlay;
    if (stored.contains(QLatin1String("Tessel"))) return RasterProgram::CadRaster;
    return RasterProgram::None;
}

QString rasterModuleValueName(RasterProgram program) {
    switch (program) {
    case RasterProgram::CadRaster: return QStringLiteral("Zusatz-CADRaster");
    case RasterProgram::CadOverlay: return QStringLiteral("Zusatz-CADOverlay");
    case RasterProgram::None: break;
    }
    return {};
}

}  // namespace marovelion
