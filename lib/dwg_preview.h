// The preview image a DWG drawing file carries.
//
// Every DWG release from R13 on (AC1012 .. AC1032 and later) holds, at byte 0x0D of the file
// header, a 32-bit little-endian pointer to its image data: a 16-byte start sentinel, the size
// of the area, the number of images and one descriptor (code, start, size) per image; code 1
// is the title block, 2 a device-independent bitmap without its file header, 3 a Windows
// metafile, 6 a PNG picture (2013 and later). From 2004 on the pointer may name the page that
// holds the data rather than the data, so the sentinel is also looked for one page header
// (0x20 bytes) further on.
//
// The reader trusts nothing of the file: every offset and size is checked against the file and
// against fixed limits before it is used, images larger than the limits are refused, and a
// damaged file gives a failure with a German text, never a crash or a long loop.
// readDwgPreview picks the PNG picture when there is one, else the bitmap; a file whose only
// image is a metafile has no preview that can be shown. A file with both keeps the bitmap
// beside the PNG picture, and the decoder falls back to it when the picture is damaged (as it
// does when the picture's bytes lie outside the file).
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

enum class DwgPreviewKind { None, Bitmap, Png, Metafile };

struct DwgPreview {
    QString version;  // "AC1015"
    DwgPreviewKind kind = DwgPreviewKind::None;
    QByteArray data;            // the image as the file holds it
    QByteArray fallbackBitmap;  // beside a PNG picture: the bitmap the file also carries
};

namespace dwg_preview {
// Largest image data taken from a file, and the largest edge of a decoded image.
inline constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxEdge = 4096;
// The sentinels around the image data.
QByteArray startSentinel();
QByteArray endSentinel();
}  // namespace dwg_preview

// Reads the preview of the DWG file in `device` (open for reading, seekable). A file without
// images gives kind None; a file that is no DWG file or whose image data are damaged fails.
platform::Result<DwgPreview> readDwgPreview(QIODevice& device);
platform::Result<DwgPreview> readDwgPreview(const QByteArray& file);

// Turns the image into a picture: bitmaps of 1, 4, 8, 24 and 32 bits (uncompressed or RLE8)
// and PNG pictures, a damaged PNG picture's fallback bitmap; fails for a metafile, no image or
// damaged image data (with the PNG picture's reason when the fallback fails too).
platform::Result<QImage> decodeDwgPreview(const DwgPreview& preview);

// The first step for a file given by its Windows path (the form the system computes with):
// only a regular file is opened, without waiting on one that is none.
platform::Result<DwgPreview> readDwgPreviewFile(const QString& windowsPath);
// Both steps for a file given by its Windows path.
platform::Result<QImage> dwgPreviewImage(const QString& windowsPath);
