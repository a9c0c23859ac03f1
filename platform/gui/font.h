// Fonts as the window system describes them (the fields of a LOGFONT plus the point size).
//
// The description is kept in the widths of the window system's fields; ToQFont() makes the
// Qt font from it. A negative height is the character height in pixels, a positive one the
// cell height; 0 takes the point size.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform::gui {

struct LogFont {
    QString faceName;
    std::uint8_t pitchAndFamily = 0;
    std::int32_t pointSize = 0;
    std::uint8_t charSet = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::uint16_t escapement = 0;
    std::uint16_t orientation = 0;
    std::uint16_t weight = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;

    bool operator==(const LogFont&) const = default;
};

class Font {
public:
    Font() = default;
    explicit Font(LogFont description) : d_(std::move(description)) {}
    // A font of that face and point size (height from the size at 96 dpi).
    Font(const QString& face, int pointSize);
    virtual ~Font() = default;

    const LogFont& Description() const { return d_; }
    void SetDescription(const LogFont& d) { d_ = d; }

    QFont ToQFont() const;
    static Font FromQFont(const QFont& font);

protected:
    LogFont d_;
};

}  // namespace platform::gui
