#include "tools/acadsim/sim_drawing_file.h"

#include "platform/base/byte_order.h"

#include <QCryptographicHash>

#include <cstdint>

namespace acadsim {

namespace {

using platform::byte_order::writeLe16;
using platform::byte_order::writeLe32;

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr int kHeaderArea = 0x80;  // room for the file header before the image data
constexpr int kTitleBytes = 80;

const unsigned char kStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                  0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
const unsigned char kEnd[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};

void putLe32(QByteArray& a, int at, std::uint32_t v) { writeLe32(reinterpret_cast<unsigned char*>(a.data()) + at, v); }
void putLe16(QByteArray& a, int at, std::uint16_t v) { writeLe16(reinterpret_cast<unsigned char*>(a.data()) + at, v); }

// An 8-bit bitmap (info header, 256-colour table, bottom-up rows): a black sheet with a
// frame, a few parcel lines and a filled block placed by the name's hash.
QByteArray previewBitmap(const QString& name) {
    const QByteArray hash = QCryptographicHash::hash(name.toUpper().toUtf8(), QCryptographicHash::Md5);
    auto h = [&](int i) { return static_cast<unsigned char>(hash[i % hash.size()]); };
    const int stride = (kWidth + 3) / 4 * 4;
    QByteArray bmp(40 + 256 * 4 + stride * kHeight, '\0');
    putLe32(bmp, 0, 40);
    putLe32(bmp, 4, kWidth);
    putLe32(bmp, 8, kHeight);
    putLe16(bmp, 12, 1);
    putLe16(bmp, 14, 8);
    putLe32(bmp, 20, std::uint32_t(stride * kHeight));
    putLe32(bmp, 32, 256);
    // Colour table: 0 black (the model space), 1 white, 2.. the colours of the plan.
    const unsigned char colours[][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0}, {255, 255, 0},
                                        {0, 255, 0}, {0, 255, 255},   {0, 0, 255}, {255, 0, 255}};
    for (int i = 0; i < 8; ++i) {
        bmp[40 + 4 * i] = char(colours[i][2]);
        bmp[40 + 4 * i + 1] = char(colours[i][1]);
        bmp[40 + 4 * i + 2] = char(colours[i][0]);
    }
    char* pixels = bmp.data() + 40 + 256 * 4;
    auto set = [&](int x, int y, int colour) {  // y counts from the top
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        pixels[(kHeight - 1 - y) * stride + x] = char(colour);
    };
    for (int x = 4; x < kWidth - 4; ++x) {
        set(x, 4, 1);
        set(x, kHeight - 5, 1);
    }
    for (int y = 4; y < kHeight - 4; ++y) {
        set(4, y, 1);
        set(kWidth - 5, y, 1);
    }
    for (int line = 0; line < 4; ++line) {
        const int colour = 2 + h(line) % 6;
        const int x0 = 6 + h(line + 4) % (kWidth - 12), y0 = 6 + h(line + 8) % (kHeight - 12);
        const int x1 = 6 + h(line + 12) % (kWidth - 12), y1 = 6 + h(line + 1) % (kHeight - 12);
        const int steps = qMax(qAbs(x1 - x0), qAbs(y1 - y0)) + 1;
        for (int s = 0; s <= steps; ++s) set(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps, colour);
    }
    const int bx = 8 + h(5) % (kWidth / 2), by = 8 + h(6) % (kHeight / 2), colour = 2 + h(7) % 6;
    for (int y = by; y < by + kHeight / 5; ++y)
        for (int x = bx; x < bx + kWidth / 5; ++x) set(x, y, colour);
    return bmp;
}

}  // namespace

QByteArray drawingFileBytes(const QString& drawingName) {
    const QByteArray bmp = previewBitmap(drawingName);
    QByteArray file(kHeaderArea, '\0');
    file.replace(0, 6, "AC1015");
    file[11] = 1;  // maintenance release and the byte after it, as release 2000 writes them
    file[12] = 3;
    putLe32(file, 0x0D, kHeaderArea);
    putLe16(file, 0x13, 30);  // code page ANSI_1252
    const int images = 2;
    const int tableEnd = kHeaderArea + 16 + 4 + 1 + images * 9;
    const int titleStart = tableEnd;
    const int bmpStart = titleStart + kTitleBytes;
    file.append(reinterpret_cast<const char*>(kStart), 16);
    file.append(QByteArray(4 + 1 + images * 9, '\0'));
    putLe32(file, kHeaderArea + 16, std::uint32_t(1 + images * 9 + kTitleBytes + bmp.size()));
    file[kHeaderArea + 20] = char(images);
    const struct {
        int code, start, size;
    } table[images] = {{1, titleStart, kTitleBytes}, {2, bmpStart, int(bmp.size())}};
    for (int i = 0; i < images; ++i) {
        const int at = kHeaderArea + 21 + 9 * i;
        file[at] = char(table[i].code);
        putLe32(file, at + 1, std::uint32_t(table[i].start));
        putLe32(file, at + 5, std::uint32_t(table[i].size));
    }
    QByteArray title = QByteArray("acadsim ") + drawingName.toLatin1();
    title = title.left(kTitleBytes - 1);
    title.append(QByteArray(kTitleBytes - title.size(), '\0'));
    file.append(title);
    file.append(bmp);
    file.append(reinterpret_cast<const char*>(kEnd), 16);
    return file;
}

}  // namespace acadsim
