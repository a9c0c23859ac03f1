#include "lib/font.h"

#include "platform/gui/modal_seam.h"

#include <cstdlib>

namespace {

// The first write refused stops the record: the writes after it would meet the same store.
platform::Status writeValues(const Font::Store& s, const Font& font, const QString& where) {
    const QVariantList d = font.FontDescription();
    const QStringList& keys = Font::DescriptionKeys();
    if (const QString failed = s.writeString(where, keys.at(0), d.at(0).toString()); !failed.isEmpty())
        return platform::Status::failure(failed);
    for (int i = 1; i < 15; ++i) {
        int v = d.at(i).toInt();
        if (keys.at(i) == QLatin1String("Height")) v = std::abs(v);
        if (const QString failed = s.writeInt(where, keys.at(i), v); !failed.isEmpty())
            return platform::Status::failure(failed);
    }
    return {};
}

QVariantList readValues(const Font::Store& s, const QString& where) {
    const QStringList& keys = Font::DescriptionKeys();
    QVariantList d;
    d << s.getString(where, keys.at(0));
    for (int i = 1; i < 15; ++i) {
        int v = s.getInt(where, keys.at(i));
        if (keys.at(i) == QLatin1String("Height")) v = -v;
        d << v;
    }
    return d;
}

}  // namespace

const QStringList& Font::DescriptionKeys() {
    static const QStringList keys{QStringLiteral("Name"),    QStringLiteral("Pitch"),    QStringLiteral("Point"),
                                  QStringLiteral("Charset"), QStringLiteral("Italic"),   QStringLiteral("Underline"),
                                  QStringLiteral("Strike"),  QStringLiteral("Height"),   QStringLiteral("Width"),
                                  QStringLiteral("Esc"),     QStringLiteral("Orient"),   QStringLiteral("Weight"),
                                  QStringLiteral("OutPrec"), QStringLiteral("ClipPrec"), QStringLiteral("Quality")};
    return keys;
}

QVariantList Font::FontDescription() const {
    return {d_.faceName,          int(d_.pitchAndFamily), int(d_.pointSize),   int(d_.charSet),
            int(d_.italic),       int(d_.underline),      int(d_.strikeOut),   int(d_.height),
            int(d_.width),        int(d_.escapement),     int(d_.orientation), int(d_.weight),
            int(d_.outPrecision), int(d_.clipPrecision),  int(d_.quality)};
}

bool Font::FontDescription(const QVariantList& v) {
    if (v.size() < 15) {
        platform::gui::WarningBox(nullptr, QStringLiteral("Schriftart"),
                                  QStringLiteral("Beschreibung ist nicht vollständig!"));
        return false;
    }
    d_.faceName = v.at(0).toString();
    d_.pitchAndFamily = std::uint8_t(v.at(1).toInt());
    d_.pointSize = std::int32_t(v.at(2).toLongLong());
    d_.charSet = std::uint8_t(v.at(3).toInt());
    d_.italic = std::uint8_t(v.at(4).toInt());
    d_.underline = std::uint8_t(v.at(5).toInt());
    d_.strikeOut = std::uint8_t(v.at(6).toInt());
    d_.height = std::int32_t(v.at(7).toLongLong());
    d_.width = std::int32_t(v.at(8).toLongLong());
    d_.escapement = std::uint16_t(v.at(9).toInt());
    d_.orientation = std::uint16_t(v.at(10).toInt());
    d_.weight = std::uint16_t(v.at(11).toInt());
    d_.outPrecision = std::uint8_t(v.at(12).toInt());
    d_.clipPrecision = std::uint8_t(v.at(13).toInt());
    d_.quality = std::uint8_t(v.at(14).toInt());
    return true;
}

platform::Status Font::WriteIniTo(const std::optional<Store>& store, const QString& section, const QString& entry,
                                  const QString& id) {
    if (!store || section.isEmpty() || entry.isEmpty() || id.isEmpty()) {
        const QString text =
            QStringLiteral("Ini-File und/oder Section und/oder Eintrag und/oder Kennung nicht definiert!") +
            QStringLiteral("\ncSection: ") + section + QStringLiteral("\ncEntry: ") + entry +
            QStringLiteral("\ncKennung:") + id;
        platform::gui::WarningBox(nullptr, QStringLiteral("Font2Ini"), text);
        return platform::Status::failure(text);
    }
    if (const QString failed = store->writeString(section, entry, id); !failed.isEmpty())
        return platform::Status::failure(failed);
    return writeValues(*store, *this, id);
}

std::optional<QVariantList> Font::GetIniFrom(const std::optional<Store>& store, const QString& section,
                                             const QString& entry) {
    if (!store || section.isEmpty() || entry.isEmpty()) {
        platform::gui::WarningBox(nullptr, QStringLiteral("Font2Ini"),
                                  QStringLiteral("Ini-File und/oder Section und/oder Eintrag nicht definiert!") +
                                      QStringLiteral("\ncSection: ") + section + QStringLiteral("\ncEntry: ") + entry);
        return std::nullopt;
    }
    const QString id = store->getString(section, entry);
    QVariantList d = readValues(*store, id);
    FontDescription(d);
    return d;
}

platform::Status Font::WriteRegTo(const std::optional<Store>& store, const QString& keyPath, const QString& entry,
                                  const QString& id) {
    if (!store || keyPath.isEmpty() || entry.isEmpty() || id.isEmpty()) {
        const QString text =
            QStringLiteral("Registry-Object und/oder Key und/oder Eintrag und/oder Kennung nicht definiert!") +
            QStringLiteral("\ncKey: ") + keyPath + QStringLiteral("\ncEntry: ") + entry +
            QStringLiteral("\ncKennung:") + id;
        platform::gui::WarningBox(nullptr, QStringLiteral("Font2Reg"), text);
        return platform::Status::failure(text);
    }
    const QString full = keyPath + QLatin1Char('\\') + id;
    if (const QString failed = store->writeString(keyPath, entry, full); !failed.isEmpty())
        return platform::Status::failure(failed);
    return writeValues(*store, *this, full);
}

std::optional<QVariantList> Font::GetRegFrom(const std::optional<Store>& store, const QString& keyPath,
                                             const QString& entry) {
    if (!store || keyPath.isEmpty() || entry.isEmpty()) {
        platform::gui::WarningBox(nullptr, QStringLiteral("Font2Reg"),
                                  QStringLiteral("Registry-Object und/oder Key und/oder Eintrag nicht definiert!") +
                                      QStringLiteral("\ncKey: ") + keyPath + QStringLiteral("\ncEntry: ") + entry);
        return std::nullopt;
    }
    const QString full = store->getString(keyPath, entry);
    QVariantList d = readValues(*store, full);
    FontDescription(d);
    return d;
}
