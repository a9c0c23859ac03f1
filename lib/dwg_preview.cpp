/*
 * Finds the preview image in a drawing file and turns it into a QImage, in two steps that can be
 * run apart. readDwgPreview() follows the header's pointer to the start sentinel, reads the table
 * of descriptors and copies the chosen image's bytes into a DwgPreview without looking into them.
 * decodeDwgPreview() then checks and decodes those bytes by kind, so damage inside a picture comes
 * to light only there. File reads go through readAt(), whose empty result means that the range
 * could not be had.
 */
#include "lib/dwg_preview.h"

#include "platform/base/byte_order.h"

#include <QBuffer>
#include <QIODevice>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using platform::Result;
using platform::byte_order::readBe32;
using platform::byte_order::readLe16;
using platform::byte_order::readLe32;

namespace dwg_preview {

QByteArray startSentinel() {
    static const unsigned char s[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                        0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
    return QByteArray(reinterpret_cast<const char*>(s), 16);
}

QByteArray endSentinel() {
    static const unsigned char s[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                        0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
    return QByteArray(reinterpret_cast<const char*>(s), 16);
}

}  // namespace dwg_preview

namespace {

// The header is read just to the end of the image pointer: 0x0D + 4 = 0x11.
constexpr qint64 kHeaderBytes = 0x11;
constexpr qint64 kImagePointer = 0x0D;
constexpr qint64 kPageHeader = 0x20;
constexpr int kMaxImages = 32;
// Tighter than the edge limit alone: 4096 x 1024 pixels just fit, 4096 x 4096 are refused although
// each edge is allowed.
constexpr qint64 kMaxPixels = 2048LL * 2048LL;

enum ImageCode : unsigned char { kTitle = 1, kBitmap = 2, kMetafile = 3, kPng = 6 };

QString notADrawing() { return QStringLiteral("Die Datei ist keine AutoCAD-Zeichnung."); }
QString damaged() { return QStringLiteral("Die Voransicht der Zeichnung ist beschädigt."); }
QString unreadable() { return QStringLiteral("Die Voransicht der Zeichnung kann nicht gelesen werden."); }

// Reads exactly `length` bytes at `offset`; empty when the range leaves the file.
QByteArray readAt(QIODevice& device, qint64 offset, qint64 length) {
    // Comparing with the rest of the file avoids forming offset + length, which could overflow.
    if (offset < 0 || length < 0 || offset > device.size() || length > device.size() - offset) return {};
    if (!device.seek(offset)) return {};
    QByteArray bytes = device.read(length);
    // A short read counts as a failure. A request for zero bytes gives an empty array too, so
    // callers must keep that case apart.
    return bytes.size() == length ? bytes : QByteArray();
}

const unsigned char* bytesOf(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

bool isDwgVersion(const QByteArray& head) {
    // "AC" and four digits; R13 (AC1012) is the first release with this header.
    if (head.size() < 6 || head[0] != 'A' || head[1] != 'C') return false;
    int number = 0;
    for (int i = 2; i < 6; ++i) {
        if (head[i] < '0' || head[i] > '9') return false;
        number = number * 10 + (head[i] - '0');
    }
    return number >= 1012;
}

struct ImageEntry {
    unsigned char code = 0;
    // The file's 32-bit values are kept in 64 bits, so that adding the base to a start cannot
    // overflow or turn negative.
    qint64 start = 0;
    qint64 size = 0;
};

// An image's bytes: its start is a file offset; writers of later releases that count it from
// the image data's start are met by a second try there.
QByteArray imageBytes(QIODevice& device, const ImageEntry& e, qint64 base) {
    if (e.size <= 0 || e.size > dwg_preview::kMaxImageBytes) return {};
    QByteArray bytes = readAt(device, e.start, e.size);
    // Runs only when the first range cannot be read, so a start that fits as a file offset is
    // taken as one.
    if (bytes.isEmpty()) bytes = readAt(device, base + e.start, e.size);
    return bytes;
}

Result<QImage> decodePng(const QByteArray& d) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature and the whole IHDR chunk take 8 + 4 + 4 + 13 + 4 = 33 bytes, so the width at
    // 16 and the height at 20 are there to read.
    if (d.size() < 33 || memcmp(d.constData(), signature, 8) != 0 || memcmp(d.constData() + 12, "IHDR", 4) != 0)
        return Result<QImage>::failure(damaged());
    const std::uint32_t w = readBe32(bytesOf(d) + 16);
    const std::uint32_t h = readBe32(bytesOf(d) + 20);
    // The size is judged from the header, before Qt decodes anything and allocates the picture.
    if (w == 0 || h == 0 || w > std::uint32_t(dwg_preview::kMaxEdge) || h > std::uint32_t(dwg_preview::kMaxEdge) ||
        qint64(w) * qint64(h) > kMaxPixels)
        return Result<QImage>::failure(unreadable());
    QImage image;
    if (!image.loadFromData(d, "PNG") || image.isNull()) return Result<QImage>::failure(damaged());
    return image;
}

// A device-independent bitmap as the file holds it: the info header, the colour table and the
// pixels, without the file header of a .BMP file.
Result<QImage> decodeBitmap(const QByteArray& d) {
    const qint64 n = d.size();
    const unsigned char* p = bytesOf(d);
    if (n < 40) return Result<QImage>::failure(damaged());
    const std::uint32_t headerSize = readLe32(p);
    if (headerSize < 40 || headerSize > n) return Result<QImage>::failure(damaged());
    const qint64 width = std::int32_t(readLe32(p + 4));
    // Held in 64 bits because the most negative 32-bit height, -2147483648, has no positive
    // counterpart in 32 bits when it is negated below.
    qint64 height = std::int32_t(readLe32(p + 8));
    const int bits = readLe16(p + 14);
    const std::uint32_t compression = readLe32(p + 16);
    const std::uint32_t coloursUsed = readLe32(p + 32);
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > dwg_preview::kMaxEdge || height > dwg_preview::kMaxEdge ||
        width * height > kMaxPixels)
        return Result<QImage>::failure(unreadable());
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 24 && bits != 32) return Result<QImage>::failure(unreadable());
    if (!(compression == 0 || (compression == 1 && bits == 8))) return Result<QImage>::failure(unreadable());

    qint64 paletteCount = coloursUsed;
    // A count of zero means a full table, 16 colours for 4 bits. For 24 and 32 bits a count only
    // moves the pixels further back.
    if (indexed && paletteCount == 0) paletteCount = qint64(1) << bits;
    if (paletteCount > 256) return Result<QImage>::failure(damaged());
    const qint64 paletteOffset = headerSize;
    const qint64 pixelOffset = paletteOffset + paletteCount * 4;
    if (pixelOffset > n) return Result<QImage>::failure(damaged());
    // Zeroed, so that an index beyond a shorter table reads black and not stray memory.
    std::array<QRgb, 256> palette{};
    for (qint64 i = 0; i < paletteCount; ++i) {
        const unsigned char* c = p + paletteOffset + 4 * i;
        palette[size_t(i)] = qRgb(c[2], c[1], c[0]);
    }

    const int w = int(width);
    const int h = int(height);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return Result<QImage>::failure(unreadable());
    // RLE8 data may skip pixels or end early; what they leave out stays white.
    image.fill(Qt::white);
    const unsigned char* pixels = p + pixelOffset;
    const qint64 available = n - pixelOffset;
    // Bottom-up is the order for a positive height: with h = 2, file row 0 lands in image row 1.
    auto rowOf = [&](qint64 fileRow) { return topDown ? int(fileRow) : h - 1 - int(fileRow); };

    if (compression == 0) {
        // Rows are padded to 4 bytes: 2 pixels of 24 bits make (48 + 31) / 32 = 2 words, so 8
        // bytes.
        const qint64 stride = ((width * bits + 31) / 32) * 4;
        // One test for all rows, which lets the loop index without further checks.
        if (stride * height > available) return Result<QImage>::failure(damaged());
        for (qint64 r = 0; r < height; ++r) {
            const unsigned char* row = pixels + r * stride;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOf(r)));
            for (int x = 0; x < w; ++x) {
                switch (bits) {
                // The leftmost pixel sits in the highest bit, or for 4 bits in the upper half of
                // the byte.
                case 1: line[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: line[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F]; break;
                case 8: line[x] = palette[row[x]]; break;
                case 24: line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
                default: line[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
                }
            }
        }
        return image;
    }

    // RLE8: pairs of (count, index) runs and escapes (0,0 end of line; 0,1 end of bitmap; 0,2
    // a move; 0,n n literal indexes padded to an even count). Every step consumes input, so a
    // damaged stream ends with the data.
    qint64 pos = 0;
    qint64 x = 0;
    qint64 y = 0;
    // Drops what falls outside the picture, since moves and literal runs may carry x past the
    // edge.
    auto put = [&](qint64 px, qint64 py, unsigned char index) {
        if (px < 0 || px >= width || py < 0 || py >= height) return;
        reinterpret_cast<QRgb*>(image.scanLine(rowOf(py)))[px] = palette[index];
    };
    while (pos + 1 < available && y < height) {
        const unsigned char count = pixels[pos];
        const unsigned char value = pixels[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i) put(x++, y, value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 1 >= available) break;
            x += pixels[pos];
            y += pixels[pos + 1];
            pos += 2;
        } else {
            const qint64 padded = value + (value & 1);
            // Tested without the padding byte, so an odd run at the very end of the data is still
            // drawn. A run of 3 moves pos by 4.
            if (pos + value > available) break;
            for (int i = 0; i < value; ++i) put(x++, y, pixels[pos + i]);
            pos += padded;
        }
    }
    return image;
}

}  // namespace

Result<DwgPreview> readDwgPreview(QIODevice& device) {
    const QByteArray head = readAt(device, 0, kHeaderBytes);
    if (head.isEmpty() || !isDwgVersion(head)) return Result<DwgPreview>::failure(notADrawing());
    DwgPreview preview;
    preview.version = QString::fromLatin1(head.left(6));
    const qint64 pointer = readLe32(bytesOf(head) + kImagePointer);
    if (pointer == 0) return preview;

    const QByteArray sentinel = dwg_preview::startSentinel();
    qint64 base = -1;
    for (qint64 candidate : {pointer, pointer + kPageHeader}) {
        if (readAt(device, candidate, sentinel.size()) == sentinel) {
            base = candidate;
            break;
        }
    }
    if (base < 0) return Result<DwgPreview>::failure(damaged());
    // Past the 16 sentinel bytes come the 4-byte area size, which is not used, and the count in
    // the fifth byte.
    const QByteArray counts = readAt(device, base + 16, 5);
    if (counts.isEmpty()) return Result<DwgPreview>::failure(damaged());
    const int imageCount = static_cast<unsigned char>(counts[4]);
    if (imageCount > kMaxImages) return Result<DwgPreview>::failure(damaged());
    // 16 + 5 = 21 is where the descriptors begin, 9 bytes each. With no images the table is
    // rightly empty, hence the test of the count below.
    const QByteArray table = readAt(device, base + 21, qint64(imageCount) * 9);
    if (imageCount > 0 && table.isEmpty()) return Result<DwgPreview>::failure(damaged());

    std::vector<ImageEntry> entries;
    for (int i = 0; i < imageCount; ++i) {
        const unsigned char* e = bytesOf(table) + 9 * i;
        entries.push_back({e[0], qint64(readLe32(e + 1)), qint64(readLe32(e + 5))});
    }
    // The first descriptor with a code wins. The result points into entries, which must not grow
    // afterwards.
    const auto first = [&entries](unsigned char code) -> const ImageEntry* {
        for (const ImageEntry& e : entries)
            if (e.code == code) return &e;
        return nullptr;
    };
    const ImageEntry* png = first(kPng);
    const ImageEntry* bitmap = first(kBitmap);
    // The bitmap is kept for a picture that turns out damaged; one that cannot be read does not
    // spoil a sound picture.
    QByteArray bitmapBytes = bitmap ? imageBytes(device, *bitmap, base) : QByteArray();
    if (png) {
        QByteArray bytes = imageBytes(device, *png, base);
        if (!bytes.isEmpty()) {
            preview.kind = DwgPreviewKind::Png;
            preview.data = std::move(bytes);
            preview.fallbackBitmap = std::move(bitmapBytes);
            return preview;
        }
        // Without a readable bitmap there is nothing to fall back to; otherwise the branch below
        // delivers the bitmap as the main image.
        if (bitmapBytes.isEmpty()) return Result<DwgPreview>::failure(damaged());
    }
    if (bitmap) {
        if (bitmapBytes.isEmpty()) return Result<DwgPreview>::failure(damaged());
        preview.kind = DwgPreviewKind::Bitmap;
        preview.data = std::move(bitmapBytes);
        return preview;
    }
    bool metafile = false;
    for (const ImageEntry& e : entries) metafile = metafile || e.code == kMetafile;
    if (metafile) preview.kind = DwgPreviewKind::Metafile;
    return preview;
}

Result<DwgPreview> readDwgPreview(const QByteArray& file) {
    // QBuffer wants an array it may write to, and this one must outlive it.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return Result<DwgPreview>::failure(unreadable());
    return readDwgPreview(buffer);
}

Result<QImage> decodeDwgPreview(const DwgPreview& preview) {
    switch (preview.kind) {
    case DwgPreviewKind::Png: {
        Result<QImage> picture = decodePng(preview.data);
        // The picture's own failure is kept, so that it can be reported if the bitmap fails as
        // well.
        if (picture.ok() || preview.fallbackBitmap.isEmpty()) return picture;
        Result<QImage> bitmap = decodeBitmap(preview.fallbackBitmap);
        return bitmap.ok() ? bitmap : picture;
    }
    case DwgPreviewKind::Bitmap: return decodeBitmap(preview.data);
    case DwgPreviewKind::Metafile:
    case DwgPreviewKind::None: break;
    }
    return Result<QImage>::failure(QStringLiteral("Die Zeichnung enthält keine darstellbare Voransicht."));
}
