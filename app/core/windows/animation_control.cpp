/*
 * Reads and writes uncompressed AVI files, draws two built-in clips and plays a clip in a widget.
 * A file is walked chunk by chunk: the stream format found first decides how the frame chunks
 * after it are decoded into images. The widget takes a clip by way of setClip(), whichever source
 * it has. A timer then advances the frame index and paintEvent() draws that frame with its
 * background colour made transparent.
 */
#include "app/core/windows/animation_control.h"

#include "platform/fs/path_map.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtEndian>

#include <cmath>

namespace marovelion {

namespace {

// A read past the end gives 0 instead of failing, so the callers can read header fields without
// checking the length first.
quint32 u32(const QByteArray& b, qsizetype at) {
    return at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
qint32 s32(const QByteArray& b, qsizetype at) { return static_cast<qint32>(u32(b, at)); }
quint16 u16(const QByteArray& b, qsizetype at) {
    return at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

struct Format {
    int width = 0;
    int height = 0;  // negative: top-down rows
    int bits = 0;
    std::vector<QRgb> palette;
    // Also tells whether a format has been found yet: a fresh Format is not valid, and walk()
    // looks for one until it is.
    bool valid() const { return width > 0 && height != 0 && (bits == 8 || bits == 24 || bits == 32); }
};

// Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, so the stride is (72 + 31) / 32
// * 4 = 12 bytes for 9 bytes of colour. A chunk too small for all rows gives a null image.
QImage decodeFrame(const QByteArray& data, qsizetype at, quint32 size, const Format& f) {
    const int h = std::abs(f.height);
    const qsizetype stride = ((qsizetype(f.width) * f.bits + 31) / 32) * 4;
    if (qsizetype(size) < stride * h || at + stride * h > data.size()) return {};
    QImage img(f.width, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        const int y = f.height > 0 ? h - 1 - row : row;
        const auto* src = reinterpret_cast<const uchar*>(data.constData() + at + row * stride);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < f.width; ++x) {
            if (f.bits == 8)
                dst[x] = src[x] < f.palette.size() ? f.palette[src[x]] : qRgb(0, 0, 0);
            else {
                const uchar* p = src + x * (f.bits / 8);
                // The file stores blue, green, red; the fourth byte of a 32-bit pixel is ignored.
                dst[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    return img;
}

// Descends into nested lists with one Format and one clip shared by all levels. Frames that come
// before a valid format are skipped, so the header list has to precede the frames.
void walk(const QByteArray& b, qsizetype begin, qsizetype end, Format& f, AviClip& clip) {
    qsizetype at = begin;
    while (at + 8 <= end) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = u32(b, at + 4);
        const qsizetype body = at + 8;
        // A chunk reaching past its parent ends this level; frames decoded so far stay in the
        // clip.
        if (body + qsizetype(size) > end) return;
        if (id == "LIST" || id == "RIFF") {
            // The first four bytes of the body are the list's type, not a chunk. A list shorter
            // than that gives an empty range and the loop does not run.
            walk(b, body + 4, body + size, f, clip);
        } else if (id == "avih") {
            // A zero duration leaves the clip's preset value.
            if (const quint32 us = u32(b, body); us > 0) clip.microsecondsPerFrame = int(us);
        } else if (id == "strf" && size >= 40 && !f.valid()) {
            const quint32 compression = u32(b, body + 16);
            Format g;
            g.width = s32(b, body + 4);
            g.height = s32(b, body + 8);
            g.bits = u16(b, body + 14);
            if (compression == 0) {
                if (g.bits == 8) {
                    // Zero means the full 256 colours in a bitmap header; larger counts are cut to
                    // what an 8-bit index can reach.
                    quint32 used = u32(b, body + 32);
                    if (used == 0 || used > 256) used = 256;
                    // The palette follows the header, whose first field holds its own length: with
                    // 40 there, it starts at body + 40.
                    const qsizetype pal = body + u32(b, body);
                    for (quint32 i = 0; i < used && pal + 4 * (i + 1) <= body + size; ++i) {
                        const auto* p = reinterpret_cast<const uchar*>(b.constData() + pal + 4 * i);
                        g.palette.push_back(qRgb(p[2], p[1], p[0]));
                    }
                }
                // A compressed or unsupported format is not taken over, so a later stream may
                // still supply one.
                if (g.valid()) f = g;
            }
        } else if (id.size() == 4 && (id.endsWith("db") || id.endsWith("dc")) && f.valid()) {
            QImage frame = decodeFrame(b, body, size, f);
            if (!frame.isNull()) clip.frames.push_back(std::move(frame));
        }
        // Chunks start at even offsets: after a body of 5 bytes, one pad byte is skipped.
        at = body + size + (size & 1);
    }
}

void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray b(id, 4);
    put32(b, quint32(body.size()));
    b += body;
    // The pad byte is not counted in the size field written above, which matches how walk() steps
    // over it.
    if (body.size() & 1) b.append('\0');
    return b;
}
QByteArray list(const char* type, const QByteArray& body) { return chunk("LIST", QByteArray(type, 4) + body); }

// The painting of the pages that fly from one sheet to the other, frame `i` of `n`.
QImage flyingPages(int i, int n, QSize size, QColor paper, QColor sheet) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int w = size.width(), h = size.height();
    const QRectF left(w * 0.05, h * 0.55, w * 0.25, h * 0.3), right(w * 0.7, h * 0.55, w * 0.25, h * 0.3);
    for (const QRectF& r : {left, right}) {
        p.setPen(QPen(sheet.darker(150), 1));
        p.setBrush(sheet);
        p.drawRect(r);
    }
    // Since i stays below n, t does not reach 1, and the last frame leads into the first without
    // showing the same picture twice.
    const double t = double(i) / n;
    for (int k = 0; k < 2; ++k) {
        // The two pages are half a cycle apart: frame 4 of 16 has t = 0.25, which puts them at
        // 0.25 and 0.75 of the way.
        const double s = std::fmod(t + k * 0.5, 1.0);
        const QPointF a = left.center(), c = right.center();
        // The sine is 0 at both sheets and 1 halfway. At height 60 a page starts at y = 42 and
        // rises by 27 to 15.
        const QPointF pos(a.x() + (c.x() - a.x()) * s, a.y() - std::sin(s * M_PI) * h * 0.45);
        p.save();
        p.translate(pos);
        // Turned after the translation, so the page tilts about its own centre, from -30 to 30
        // degrees along the way.
        p.rotate(-30 + 60 * s);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(paper);
        p.drawRect(QRectF(-w * 0.06, -h * 0.08, w * 0.12, h * 0.16));
        p.restore();
    }
    return img;
}

}  // namespace

// Every failure gives an empty clip. The walk starts at offset 0, because the outer RIFF chunk is
// treated like a list.
AviClip ReadUncompressedAvi(const QString& nativePath) {
    AviClip clip;
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly)) return clip;
    const QByteArray b = file.readAll();
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "AVI ") return clip;
    Format f;
    walk(b, 0, b.size(), f, clip);
    return clip;
}

// The first frame sets the size for the whole file. Later frames must be at least as high; a
// narrower one leaves black at the right.
bool WriteUncompressedAvi(const QString& nativePath, const AviClip& clip) {
    if (clip.frames.empty()) return false;
    const int w = clip.frames.front().width(), h = clip.frames.front().height();
    const int stride = ((w * 24 + 31) / 32) * 4;
    const quint32 frameSize = quint32(stride * h);
    const quint32 n = quint32(clip.frames.size());

    QByteArray avih;
    for (quint32 v : {quint32(clip.microsecondsPerFrame), 0u, 0u, 0x10u, n, 0u, 1u, frameSize, quint32(w), quint32(h),
                      0u, 0u, 0u, 0u})
        put32(avih, v);
    QByteArray strh("vidsDIB ", 8);
    put32(strh, 0);
    put16(strh, 0);
    put16(strh, 0);
    // Frame rate as a fraction of 1000000 over the frame's duration: 60000 microseconds give about
    // 16.7 frames a second.
    for (quint32 v : {0u, quint32(clip.microsecondsPerFrame), 1000000u, 0u, n, frameSize, 0xFFFFFFFFu, 0u})
        put32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(w), quint16(h)}) put16(strh, v);
    QByteArray strf;
    put32(strf, 40);
    put32(strf, quint32(w));
    // A positive height announces bottom-up rows, which is why the copy below reads the source
    // from its last line.
    put32(strf, quint32(h));
    put16(strf, 1);
    put16(strf, 24);
    for (quint32 v : {0u, frameSize, 0u, 0u, 0u, 0u}) put32(strf, v);

    QByteArray movi;
    for (const QImage& frame0 : clip.frames) {
        // Converted so that each scan line can be read as QRgb values, whatever format the frame
        // came in.
        const QImage frame = frame0.convertToFormat(QImage::Format_RGB32);
        QByteArray data(frameSize, '\0');
        for (int row = 0; row < h; ++row) {
            const auto* src = reinterpret_cast<const QRgb*>(frame.constScanLine(h - 1 - row));
            auto* dst = reinterpret_cast<uchar*>(data.data() + row * stride);
            for (int x = 0; x < w && x < frame.width(); ++x) {
                dst[3 * x] = uchar(qBlue(src[x]));
                dst[3 * x + 1] = uchar(qGreen(src[x]));
                dst[3 * x + 2] = uchar(qRed(src[x]));
            }
        }
        movi += chunk("00db", data);
    }
    const QByteArray body =
        QByteArray("AVI ", 4) +
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
        list("movi", movi);
    QFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray riff("RIFF", 4);
    // Counts from the "AVI " type onward, without the eight bytes of this header itself.
    put32(riff, quint32(body.size()));
    return file.write(riff + body) == riff.size() + body.size();
}

AviClip ShellLibraryClip(int resource) {
    AviClip clip;
    // Other numbers give an empty clip, which makes OpenResource() answer false.
    if (resource != 160) return clip;
    clip.microsecondsPerFrame = 60000;
    for (int i = 0; i < 16; ++i)
        clip.frames.push_back(flyingPages(i, 16, QSize(272, 60), QColor(255, 255, 255), QColor(255, 204, 64)));
    return clip;
}

AviClip WelcomeClip() {
    AviClip clip;
    // 24 frames of 80 ms make a loop of 1.92 seconds.
    clip.microsecondsPerFrame = 80000;
    for (int i = 0; i < 24; ++i)
        clip.frames.push_back(flyingPages(i, 24, QSize(200, 180), QColor(255, 250, 220), QColor(120, 190, 120)));
    return clip;
}

AnimationControl::AnimationControl(QWidget* parent, int id) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QString::number(id));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (clip_.frames.empty()) return;
        frame_ = (frame_ + 1) % int(clip_.frames.size());
        update();
    });
}

void AnimationControl::setClip(AviClip clip) {
    // The old timer must not run on with the new clip, so the caller has to call Play() again. The
    // index goes back to 0 because a shorter clip could leave it past the end, where paintEvent()
    // would read.
    Stop();
    clip_ = std::move(clip);
    frame_ = 0;
    update();
}

bool AnimationControl::Open(const QString& windowsPath) {
    auto path = platform::fs::nativePath(windowsPath);
    // A path or file that fails still replaces the former clip, by an empty one.
    setClip(path.ok() ? ReadUncompressedAvi(*path) : AviClip{});
    return !IsEmpty();
}

bool AnimationControl::OpenClip(AviClip clip) {
    setClip(std::move(clip));
    return !IsEmpty();
}

bool AnimationControl::OpenResource(int resource) {
    setClip(ShellLibraryClip(resource));
    return !IsEmpty();
}

void AnimationControl::Play() {
    // Microseconds become milliseconds, with a floor of 10: a duration of 5000 gives 5 and is
    // raised to 10. The frame index is kept, so playing resumes where Stop() left it.
    if (!clip_.frames.empty()) timer_->start(std::max(10, clip_.microsecondsPerFrame / 1000));
}

void AnimationControl::Stop() { timer_->stop(); }
bool AnimationControl::IsPlaying() const { return timer_->isActive(); }

void AnimationControl::paintEvent(QPaintEvent*) {
    if (clip_.frames.empty()) return;
    QImage frame = clip_.frames[size_t(frame_)];
    // Transparent: the first frame's corner colour lets the background through.
    QImage masked = frame.convertToFormat(QImage::Format_ARGB32);
    // Taken from the first frame for the whole clip, so the transparent colour does not change
    // when something covers the corner later.
    const QRgb key = clip_.frames.front().pixel(0, 0);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
    QPainter p(this);
    // Centres the frame. One larger than the widget gets a negative offset and is cut equally on
    // both sides.
    const QPoint at((width() - masked.width()) / 2, (height() - masked.height()) / 2);
    p.drawImage(at, masked);
}

}  // namespace marovelion
