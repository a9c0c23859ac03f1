// Writes the welcome window's shipped pictures into a directory: the animation OVRA.AVI and
// the logo mrv.bmp. Run at build time; the install step puts both into the data directory.
//
//     mrv_welcome_media <directory>
#include "app/core/windows/animation_control.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace marovelion;

namespace {

// The logo: the program's name on the maker's green, in the logo area's proportions.
QImage Logo() {
    QImage logo(424, 100, QImage::Format_RGB32);
    logo.fill(QColor(0, 110, 60));
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255));
    QFont big(QStringLiteral("Sans"), 30, QFont::Bold);
    p.setFont(big);
    p.drawText(QRect(18, 6, 400, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marovelion 5"));
    QFont small(QStringLiteral("Sans"), 13);
    p.setFont(small);
    p.setPen(QColor(200, 235, 210));
    p.drawText(QRect(20, 60, 400, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Korvalin Bauleitplanung"));
    return logo;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mrv_welcome_media <directory>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "mrv_welcome_media: cannot create %s\n", argv[1]);
        return 1;
    }
    if (!marovelion::WriteUncompressedAvi(dir + QStringLiteral("/OVRA.AVI"), marovelion::WelcomeClip())) {
        std::fprintf(stderr, "mrv_welcome_media: cannot write OVRA.AVI\n");
        return 1;
    }
    if (!Logo().save(dir + QStringLiteral("/mrv.bmp"), "BMP")) {
        std::fprintf(stderr, "mrv_welcome_media: cannot write mrv.bmp\n");
        return 1;
    }
    return 0;
}
