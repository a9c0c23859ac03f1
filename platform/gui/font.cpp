#include "platform/gui/font.h"

#include <cstdlib>

namespace platform::gui {

Font::Font(const QString& face, int pointSize) {
    d_.faceName = face;
    d_.pointSize = pointSize;
    d_.height = -((pointSize * 96 + 36) / 72);
    d_.weight = 400;
}

QFont Font::ToQFont() const {
    QFont f;
    QStringList families;
    families << d_.faceName << QStringLiteral("DejaVu Sans");
    f.setFamilies(families);
    if (d_.height != 0)
        f.setPixelSize(std::abs(d_.height));
    else if (d_.pointSize > 0)
        f.setPointSize(d_.pointSize);
    f.setItalic(d_.italic != 0);
    f.setUnderline(d_.underline != 0);
    f.setStrikeOut(d_.strikeOut != 0);
    if (d_.weight > 0) f.setWeight(QFont::Weight(std::min<int>(1000, std::max<int>(1, d_.weight))));
    return f;
}

Font Font::FromQFont(const QFont& font) {
    LogFont d;
    d.faceName = font.family();
    d.pointSize = font.pointSize() > 0 ? font.pointSize() : (font.pixelSize() * 72 + 48) / 96;
    d.height = -(font.pixelSize() > 0 ? font.pixelSize() : (font.pointSize() * 96 + 36) / 72);
    d.italic = font.italic() ? 1 : 0;
    d.underline = font.underline() ? 1 : 0;
    d.strikeOut = font.strikeOut() ? 1 : 0;
    d.weight = std::uint16_t(font.weight());
    return Font(d);
}

}  // namespace platform::gui
