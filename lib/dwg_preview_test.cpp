/*
 * Tests the preview reader, the bitmap and PNG decoder and the thumbnail control, with drawings
 * put together in memory. bitmap() and pngBytes() make the images, drawing() wraps them with
 * pointer, sentinels and descriptors, and some tests then overwrite single fields or cut bytes off
 * to make one fault at a time. Because reading and decoding are separate steps, many cases expect
 * the first to succeed and only the second to fail. The control's tests write such drawings to
 * disk and hand over their Windows paths.
 */
#include "lib/dwg_preview.h"
#include "lib/dwg_thumbnail_control.h"
#include "platform/base/byte_order.h"
#include "platform/com/automation_object.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <sys/stat.h>

namespace {

using platform::byte_order::writeLe16;
using platform::byte_order::writeLe32;

// Overwrites four bytes in place; the array must already reach to at + 4. data() detaches a shared
// array, so a copy can be changed while its source stays as it was.
void putLe32(QByteArray& a, qsizetype at, std::uint32_t v) {
    writeLe32(reinterpret_cast<unsigned char*>(a.data()) + at, v);
}
void putLe16(QByteArray& a, qsizetype at, std::uint16_t v) {
    writeLe16(reinterpret_cast<unsigned char*>(a.data()) + at, v);
}

// A bitmap as a DWG file keeps it: info header, colour table, rows (bottom-up unless the
// height is negative). `rows` are given top-down as bytes already packed for `bits`.
QByteArray bitmap(int width, int height, int bits, const std::vector<QRgb>& colours,
                  const std::vector<QByteArray>& rows, int compression = 0) {
    QByteArray b(40, '\0');
    putLe32(b, 0, 40);
    putLe32(b, 4, std::uint32_t(width));
    putLe32(b, 8, std::uint32_t(height));
    putLe16(b, 12, 1);
    putLe16(b, 14, std::uint16_t(bits));
    putLe32(b, 16, std::uint32_t(compression));
    // Zero for 24 and 32 bits, whose pixels hold their own colours.
    putLe32(b, 32, std::uint32_t(colours.size()));
    for (QRgb c : colours) {
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        b.append(entry, 4);
    }
    // Callers write the picture as it is seen, and the rows are turned round here. RLE data comes
    // as one single row, which the reversal leaves alone.
    const bool bottomUp = height > 0;
    for (size_t i = 0; i < rows.size(); ++i) b.append(rows[bottomUp ? rows.size() - 1 - i : i]);
    return b;
}

QByteArray pad4(QByteArray row) {
    while (row.size() % 4) row.append('\0');
    return row;
}

struct Image {
    int code;
    QByteArray data;
};

// A DWG-like file: the version, the image pointer at 0x0D, and at `at` (a page header earlier
// when `pageHeader`) the image data with the given images.
QByteArray drawing(const char* version, const std::vector<Image>& images, bool pageHeader = false, int at = 0x60) {
    QByteArray f(at, '\0');
    // Relies on a version of six characters; another length would make replace() shift what
    // follows.
    f.replace(0, 6, version);
    // With a page header the pointer says 0x40, where only zero bytes lie, so the reader has to
    // find the sentinel 0x20 further on, at 0x60.
    putLe32(f, 0x0D, std::uint32_t(pageHeader ? at - 0x20 : at));
    f.append(dwg_preview::startSentinel());
    // Four bytes of area size, left zero since the reader does not use them, one byte for the
    // count, and 9 per descriptor.
    f.append(QByteArray(5 + 9 * qsizetype(images.size()), '\0'));
    f[at + 20] = char(images.size());
    // The images follow the table without gaps, so each start is the former start plus the former
    // size. With one image and at = 0x60 = 96, the first lies at 96 + 16 + 5 + 9 = 126.
    qsizetype dataAt = f.size();
    for (size_t i = 0; i < images.size(); ++i) {
        const qsizetype e = at + 21 + 9 * qsizetype(i);
        f[e] = char(images[i].code);
        putLe32(f, e + 1, std::uint32_t(dataAt));
        putLe32(f, e + 5, std::uint32_t(images[i].data.size()));
        dataAt += images[i].data.size();
    }
    for (const Image& i : images) f.append(i.data);
    f.append(dwg_preview::endSentinel());
    return f;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255);

// 2x2: red green / blue white, in 8 bits.
QByteArray bitmap8() {
    // The lengths are given because a zero byte would end the text early.
    return bitmap(2, 2, 8, {kRed, kGreen, kBlue, kWhite},
                  {pad4(QByteArray("\x00\x01", 2)), pad4(QByteArray("\x02\x03", 2))});
}

QByteArray pngBytes(QRgb colour) {
    // 3 x 1 pixels, so its size alone tells the PNG picture from the 2 x 2 bitmap.
    QImage image(3, 1, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void expectQuadrants(const QImage& image) {
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(image.pixel(0, 1) & 0xFFFFFF, kBlue & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, kWhite & 0xFFFFFF);
}

TEST(DwgPreview, ReadsTheBitmapOfEveryReleaseFromTheImagePointer) {
    const QByteArray title(80, 'T');
    for (const char* version : {"AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
        for (bool pageHeader : {false, true}) {
            // The bitmap stands between a title block and a metafile, so it must be found by its
            // code and not by its place.
            const auto preview = readDwgPreview(drawing(version, {{1, title}, {2, bitmap8()}, {3, "WMF"}}, pageHeader));
            ASSERT_TRUE(preview.ok()) << version << pageHeader << qPrintable(preview.message());
            EXPECT_EQ(preview->version, QString::fromLatin1(version));
            EXPECT_EQ(preview->kind, DwgPreviewKind::Bitmap);
            const auto image = decodeDwgPreview(*preview);
            ASSERT_TRUE(image.ok()) << qPrintable(image.message());
            expectQuadrants(*image);
        }
    }
}

TEST(DwgPreview, PrefersThePngPictureOfLaterReleases) {
    // The bitmap comes first in the table, so the PNG picture wins by its kind and not by the
    // order.
    const auto preview = readDwgPreview(drawing("AC1032", {{2, bitmap8()}, {6, pngBytes(kBlue)}}));
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(preview->kind, DwgPreviewKind::Png);
    const auto image = decodeDwgPreview(*preview);
    ASSERT_TRUE(image.ok()) << qPrintable(image.message());
    EXPECT_EQ(image->size(), QSize(3, 1));
    EXPECT_EQ(image->pixel(2, 0) & 0xFFFFFF, kBlue & 0xFFFFFF);
}

// A drawing that carries both pictures shows its bitmap when the PNG picture is damaged or its
// bytes lie outside the file; when both are damaged the PNG picture's reason is given.
TEST(DwgPreview, ADamagedPngPictureFallsBackToTheBitmap) {
    // 40 bytes pass the test for 33 and the header check, so the failure comes from Qt's decoder;
    // the 8 bytes of noHeader fail that test at once.
    const QByteArray cut = pngBytes(kBlue).left(40);  // a sound header, the picture cut off
    const QByteArray noHeader("\x89PNG\r\n\x1a\n", 8);
    QByteArray outside = drawing("AC1032", {{2, bitmap8()}, {6, pngBytes(kBlue)}});
    // Skips the sentinel and counts (21), the bitmap's descriptor (9) and the code byte (1) to
    // reach the second start.
    putLe32(outside, 0x60 + 21 + 9 + 1, 0x7FFFFF00u);  // the picture's start, past the end
    struct Case {
        const char* what;
        QByteArray file;
        bool shown;
    } cases[] = {
        {"picture cut off", drawing("AC1032", {{6, cut}, {2, bitmap8()}}), true},
        {"picture without header", drawing("AC1032", {{2, bitmap8()}, {6, noHeader}}), true},
        {"picture outside the file", outside, true},
        {"both damaged", drawing("AC1032", {{2, QByteArray("kaputt")}, {6, cut}}), false},
        {"no bitmap", drawing("AC1032", {{6, cut}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto preview = readDwgPreview(c.file);
        // Reading succeeds in every case, since it does not look into the image bytes, and an
        // unreadable picture gives way to the bitmap already here.
        ASSERT_TRUE(preview.ok()) << qPrintable(preview.message());
        const auto image = decodeDwgPreview(*preview);
        ASSERT_EQ(image.ok(), c.shown) << qPrintable(image.message());
        if (c.shown)
            expectQuadrants(*image);
        else
            EXPECT_EQ(image.message(), QStringLiteral("Die Voransicht der Zeichnung ist beschädigt."));
    }
}

TEST(DwgPreview, DecodesTheBitmapDepthsAndRowOrders) {
    // The packed rows can be read off by hand: 0x40 is 01 in its top two bits, red then green;
    // 0x23 holds the 4-bit indexes 2 and 3, blue then white. In the RLE8 data the pair 01 02 is
    // one pixel of colour 2, 00 00 ends the row and 00 01 the bitmap.
    struct Case {
        const char* what;
        QByteArray bmp;
    } cases[] = {
        {"1 bit", bitmap(2, 2, 1, {kRed, kGreen}, {pad4(QByteArray("\x40", 1)), pad4(QByteArray("\x80", 1))})},
        {"4 bits",
         bitmap(2, 2, 4, {kRed, kGreen, kBlue, kWhite}, {pad4(QByteArray("\x01", 1)), pad4(QByteArray("\x23", 1))})},
        {"24 bits top-down",
         bitmap(2, -2, 24, {},
                {pad4(QByteArray("\x00\x00\xFF\x00\xFF\x00", 6)), pad4(QByteArray("\xFF\x00\x00\xFF\xFF\xFF", 6))})},
        {"32 bits", bitmap(2, 2, 32, {},
                           {QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8),
                            QByteArray("\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 8)})},
        // RLE8, bottom row first: two runs, end of line, two runs, end of bitmap.
        {"RLE8", bitmap(2, 2, 8, {kRed, kGreen, kBlue, kWhite},
                        {QByteArray("\x01\x02\x01\x03\x00\x00\x01\x00\x01\x01\x00\x01", 12)}, 1)},
    };
    // The 1-bit case has only two colours: its lower row is green red.
    for (const Case& c : cases) {
        const auto preview = readDwgPreview(drawing("AC1015", {{2, c.bmp}}));
        ASSERT_TRUE(preview.ok()) << c.what;
        const auto image = decodeDwgPreview(*preview);
        ASSERT_TRUE(image.ok()) << c.what << qPrintable(image.message());
        if (QByteArray(c.what) == "1 bit") {
            EXPECT_EQ(image->pixel(0, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
            EXPECT_EQ(image->pixel(1, 0) & 0xFFFFFF, kGreen & 0xFFFFFF);
            EXPECT_EQ(image->pixel(0, 1) & 0xFFFFFF, kGreen & 0xFFFFFF);
            EXPECT_EQ(image->pixel(1, 1) & 0xFFFFFF, kRed & 0xFFFFFF);
        } else {
            SCOPED_TRACE(c.what);
            expectQuadrants(*image);
        }
    }
}

TEST(DwgPreview, AFileWithoutPictureHasNoPreviewToShow) {
    // The pointer-zero file is 6 + 64 = 70 bytes long, so the 17 header bytes are there and only
    // the pointer says that no image exists.
    struct Case {
        const char* what;
        QByteArray file;
        DwgPreviewKind kind;
    } cases[] = {
        {"no images", drawing("AC1015", {}), DwgPreviewKind::None},
        {"title only", drawing("AC1015", {{1, QByteArray(80, ' ')}}), DwgPreviewKind::None},
        {"metafile only", drawing("AC1015", {{3, QByteArray(40, 'W')}}), DwgPreviewKind::Metafile},
        {"pointer zero", QByteArray("AC1015").append(QByteArray(0x40, '\0')), DwgPreviewKind::None},
    };
    for (const Case& c : cases) {
        const auto preview = readDwgPreview(c.file);
        ASSERT_TRUE(preview.ok()) << c.what << qPrintable(preview.message());
        EXPECT_EQ(preview->kind, c.kind) << c.what;
        // No preview is a success for the reader and a failure for the decoder, a metafile
        // included.
        EXPECT_FALSE(decodeDwgPreview(*preview).ok()) << c.what;
    }
}

TEST(DwgPreview, DamagedFilesFailWithoutCrashing) {
    const QByteArray good = drawing("AC1015", {{2, bitmap8()}});
    // Writes one 32-bit field into a fresh copy, so the faults do not add up.
    auto with = [&](qsizetype at, std::uint32_t v) {
        QByteArray f = good;
        putLe32(f, at, v);
        return f;
    };
    QByteArray huge = bitmap8();
    putLe32(huge, 4, 100000);
    QByteArray shortRows = bitmap8();
    // Leaves 2 of the 8 pixel bytes, where two rows of 4 are needed.
    shortRows.chop(6);
    QByteArray manyColours = bitmap8();
    putLe32(manyColours, 32, 100000);
    QByteArray badDepth = bitmap8();
    putLe16(badDepth, 14, 7);
    QByteArray negativeMost = bitmap8();
    // Read as -2147483648 and negated in 64 bits, this gives 2147483648, which the edge limit
    // refuses.
    putLe32(negativeMost, 8, 0x80000000u);
    // Offsets count from the image data at 0x60: the first descriptor begins at 21, so its start
    // is at 22 and its size at 26. The pointer 0x10 leads to zero bytes, both there and one page
    // header on at 0x30. Cutting 30 bytes takes the 16 of the end sentinel and the last 14 of the
    // bitmap.
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"empty", QByteArray()},
        {"text file", QByteArray("Hello, this is no drawing at all")},
        {"old release", QByteArray("AC1009").append(good.mid(6))},
        {"truncated header", good.left(10)},
        {"pointer past the end", with(0x0D, 0xFFFFFFF0u)},
        {"pointer to no sentinel", with(0x0D, 0x10)},
        {"image start past the end", with(0x60 + 22, 0xFFFFFF00u)},
        {"image size past the end", with(0x60 + 26, 0x7FFFFFFFu)},
        {"cut in the image", good.left(good.size() - 30)},
        {"too many images",
         [&] {
             QByteArray f = good;
             // 200 is above the 32 images the reader allows, so it stops before reading a table.
             f[0x60 + 20] = char(200);
             return f;
         }()},
    };
    for (const Case& c : cases) EXPECT_FALSE(readDwgPreview(c.file).ok()) << c.what;
    struct Pic {
        const char* what;
        QByteArray bmp;
    } pictures[] = {
        {"huge width", huge},
        {"rows missing", shortRows},
        {"colour table too big", manyColours},
        {"unknown depth", badDepth},
        {"most negative height", negativeMost},
        {"no header", QByteArray(12, 'x')},
        {"png without header", QByteArray("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const Pic& p : pictures) {
        const int code = QByteArray(p.what).startsWith("png") ? 6 : 2;
        const auto preview = readDwgPreview(drawing("AC1015", {{code, p.bmp}}));
        // The reader must accept these, as they are broken only inside the picture; decoding has
        // to refuse them.
        ASSERT_TRUE(preview.ok()) << p.what;
        EXPECT_FALSE(decodeDwgPreview(*preview).ok()) << p.what;
    }
}

TEST(DwgPreview, TheSimulatorsDrawingsCarryAPreviewThatDiffersByName) {
    const auto a = readDwgPreview(acadsim::drawingFileBytes("Plan1"));
    const auto b = readDwgPreview(acadsim::drawingFileBytes("Bestand"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->version, "AC1015");
    const auto imageA = decodeDwgPreview(*a);
    const auto imageB = decodeDwgPreview(*b);
    ASSERT_TRUE(imageA.ok() && imageB.ok()) << qPrintable(imageA.message());
    EXPECT_GT(imageA->width(), 32);
    // QImage's comparison covers the contents, so the two names must give different pictures.
    EXPECT_NE(*imageA, *imageB);
}

// The control as the windows embed it: by ProgID from the factory, once its library is registered.
class DwgThumbnailControlTest : public ::testing::Test {
protected:
    // Returns the Windows path the control is given, while the bytes are written under the native
    // one.
    QString drawingFile(const QString& name, const QByteArray& bytes) {
        const QString native = testing_env::scratchDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(testing_env::writeFile(native, bytes));
        return platform::fs::windowsPath(native);
    }
};

TEST_F(DwgThumbnailControlTest, EmbedsByProgIdOnceRegisteredAndAnswersItsMembers) {
    QWidget host;
    // Asked before the registration, when the factory must still refuse the ProgID.
    EXPECT_FALSE(platform::com::createControl(kDwgThumbnailProgId, &host).ok());
    ASSERT_TRUE(platform::com::registerControlLibrary("Z:\\KORVALIN\\DBK\\DWGTHUMBNAIL.OCX").ok());
    auto embedded = platform::com::createControl(kDwgThumbnailProgId, &host);
    ASSERT_TRUE(embedded.ok()) << qPrintable(embedded.message());
    auto* control = qobject_cast<DwgThumbnailControl*>(embedded->widget);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(embedded->object, nullptr);

    const QString plan = drawingFile("Plan.dwg", drawing("AC1015", {{2, bitmap8()}}));
    // Lower case here and mixed case in the Get below: both spellings must reach the same
    // property.
    platform::com::CallContext put(QStringLiteral("dwgfilename"), platform::com::CallKind::Put, {plan});
    ASSERT_TRUE(embedded->object->invoke(put).ok());
    EXPECT_EQ(control->showing(), DwgThumbnailControl::Showing::Preview);
    platform::com::CallContext get(QStringLiteral("DwgFileName"), platform::com::CallKind::Get, {});
    EXPECT_EQ(embedded->object->invoke(get)->text(), plan);
    platform::com::CallContext magnify(QStringLiteral("NoMagnify"), platform::com::CallKind::Put, {false});
    ASSERT_TRUE(embedded->object->invoke(magnify).ok());
    EXPECT_FALSE(control->NoMagnify());
}

TEST_F(DwgThumbnailControlTest, ShowsBlankPreviewOrPlaceholderAndFailsForWhatItCannotRead) {
    // A FIFO of a drawing's name: opening it for reading the usual way would wait for a writer.
    const QString fifo = testing_env::scratchDir() + QStringLiteral("/X.DWG");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    using S = DwgThumbnailControl::Showing;
    // left(0x70) keeps the 0x60 bytes before the image data and the 16 of the sentinel, so the
    // count is missing and reading fails; with "kaputt" reading succeeds and decoding fails. The
    // control must show the placeholder for both. A drawing without images shows the placeholder
    // too, but is no failure.
    struct Case {
        const char* what;
        QString name;
        S showing;
        bool fails;
    } cases[] = {
        {"empty name", QString(), S::Blank, false},
        {"blanks", QStringLiteral("   "), S::Blank, false},
        {"preview", drawingFile("A.DWG", acadsim::drawingFileBytes("A")), S::Preview, false},
        {"no preview", drawingFile("B.DWG", drawing("AC1015", {})), S::Placeholder, false},
        {"damaged", drawingFile("C.DWG", drawing("AC1015", {{2, bitmap8()}}).left(0x70)), S::Placeholder, true},
        {"damaged picture", drawingFile("E.DWG", drawing("AC1015", {{2, QByteArray("kaputt")}})), S::Placeholder, true},
        {"damaged PNG, sound bitmap",
         drawingFile("F.DWG", drawing("AC1032", {{6, QByteArray("\x89PNG\r\n\x1a\n", 8)}, {2, bitmap8()}})), S::Preview,
         false},
        {"no drawing", drawingFile("D.DWG", "plain text"), S::Placeholder, true},
        {"missing file", QStringLiteral("Z:\\NO\\SUCH\\FILE.DWG"), S::Placeholder, true},
        {"fifo", platform::fs::windowsPath(fifo), S::Placeholder, true},
    };
    // One control takes all cases in turn, so each also checks that the former state is cleared,
    // as when a placeholder follows a preview.
    DwgThumbnailControl control;
    control.resize(120, 90);
    for (const Case& c : cases) {
        const platform::Status shown = control.setDwgFileName(c.name);
        EXPECT_EQ(!shown.ok(), c.fails) << c.what << ": " << qPrintable(shown.message());
        if (c.fails) EXPECT_FALSE(shown.message().isEmpty()) << c.what;
        EXPECT_EQ(control.showing(), c.showing) << c.what;
        // The name stays as it was set, even when the file could not be shown.
        EXPECT_EQ(control.DwgFileName(), c.name) << c.what;
        EXPECT_EQ(control.previewImage().isNull(), c.showing != S::Preview) << c.what;
        const QImage painted = control.grab().toImage();  // paints every state without fault
        EXPECT_FALSE(painted.isNull()) << c.what;
    }
}

TEST_F(DwgThumbnailControlTest, TheFileNamePropertyFailsWithTheReasonForADamagedDrawing) {
    QWidget host;
    ASSERT_TRUE(platform::com::registerControlLibrary("Z:\\KORVALIN\\DBK\\DWGTHUMBNAIL.OCX").ok());
    auto embedded = platform::com::createControl(kDwgThumbnailProgId, &host);
    ASSERT_TRUE(embedded.ok()) << qPrintable(embedded.message());
    const QString damaged = drawingFile("Kaputt.dwg", drawing("AC1015", {{2, bitmap8()}}).left(0x70));
    platform::com::CallContext put(QStringLiteral("DwgFileName"), platform::com::CallKind::Put, {damaged});
    const auto answer = embedded->object->invoke(put);
    ASSERT_FALSE(answer.ok());
    // The reader's own text must come through the property unchanged.
    EXPECT_EQ(answer.message(), QStringLiteral("Die Voransicht der Zeichnung ist beschädigt."));
    // A failed Put must not keep the control from taking the next file.
    const QString sound = drawingFile("Gut.dwg", acadsim::drawingFileBytes("Gut"));
    platform::com::CallContext again(QStringLiteral("DwgFileName"), platform::com::CallKind::Put, {sound});
    EXPECT_TRUE(embedded->object->invoke(again).ok());
}

TEST_F(DwgThumbnailControlTest, ClicksAndDoubleClicksReachTheWindow) {
    DwgThumbnailControl control;
    control.resize(60, 60);
    control.show();
    QSignalSpy clicks(&control, &DwgThumbnailControl::clicked);
    QSignalSpy doubleClicks(&control, &DwgThumbnailControl::doubleClicked);
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseDClick(&control, Qt::LeftButton);
    EXPECT_EQ(doubleClicks.count(), 1);
    // The count is taken anew because the double click may have added clicks of its own; the right
    // button must add none.
    const auto afterDoubleClick = clicks.count();
    QTest::mouseClick(&control, Qt::RightButton);
    EXPECT_EQ(clicks.count(), afterDoubleClick);
}

}  // namespace
