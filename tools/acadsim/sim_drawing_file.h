// The drawing files the simulator saves: a DWG file header of release 2000 ("AC1015") whose
// image pointer (byte 0x0D) names an image data area with a title block and an 8-bit bitmap
// preview, so that file lists and thumbnails show something for every drawing the simulator
// made. The picture is a small plan whose colours and lines follow the drawing's name, so two
// drawings look different. The rest of a real drawing (its sections and objects) is not there.
#pragma once

#include <QByteArray>
#include <QString>

namespace acadsim {

QByteArray drawingFileBytes(const QString& drawingName);

}  // namespace acadsim
