// Fonts with their stored description, saved to and loaded from a settings store.
//
// The description is fifteen values, in this order: face name ("Name"), pitch and family
// ("Pitch"), point size ("Point"), character set ("Charset"), italic, underline and strike-out
// flags ("Italic", "Underline", "Strike"), height ("Height"), average width ("Width"),
// escapement ("Esc"), orientation ("Orient"), weight ("Weight"), output and clipping
// precision ("OutPrec", "ClipPrec") and quality ("Quality"). Each value is kept in the width
// of its window-system field (8, 16 or 32 bits): an assigned number is cut to that width.
//
// A store is any object with GetString, GetInt, WriteString and WriteInt taking
// (section or key path, entry or value name[, value]): a settings file (IniFileSpec) or a
// registry object (Class_HKCU, ...).
//   INI form:      [section] entry=identifier; [identifier] the fifteen keys.
//   Registry form: key path, value entry = key path + "\" + identifier; below that path the
//                  fifteen values ("Name" a text, the others numbers).
// "Height" is saved as its absolute value and loads negated (a saved 13 loads as -13).
// Missing store or texts show a warning box and nothing is read or written. Saving looks at
// every write: it stops at the first the store refuses and answers that failure with the
// store's reason, which the caller tells (the record may then stand in part). What a load
// reads is not checked (an absent record loads as an empty name and zeros).
//
// A Font is also an object of the named global store (class "FONT").
#pragma once

#include "lib/global_store.h"
#include "platform/base/result.h"
#include "platform/gui/font.h"

#include <QVariantList>

#include <functional>
#include <optional>
#include <type_traits>

class Font : public platform::gui::Font, public GlobalObject {
public:
    Font() = default;
    explicit Font(const platform::gui::LogFont& d) : platform::gui::Font(d) {}
    Font(const QString& face, int pointSize) : platform::gui::Font(face, pointSize) {}

    QString ClassName() const override { return QStringLiteral("FONT"); }
    void Destroy() override {}

    QString FaceName() const { return d_.faceName; }
    void FaceName(const QString& v) { d_.faceName = v; }
    bool StrikeOut() const { return d_.strikeOut == 1; }
    void StrikeOut(bool v) { d_.strikeOut = v ? 1 : 0; }
    int Family() const { return d_.pitchAndFamily; }
    void Family(int v) { d_.pitchAndFamily = std::uint8_t(v); }
    int PointSize() const { return d_.pointSize; }
    void PointSize(int v) { d_.pointSize = std::int32_t(v); }
    int Height() const { return d_.height; }
    void Height(int v) { d_.height = std::int32_t(v); }
    int Width() const { return d_.width; }
    void Width(int v) { d_.width = std::int32_t(v); }
    int EscapeMent() const { return d_.escapement; }
    void EscapeMent(int v) { d_.escapement = std::uint16_t(v); }
    int Orientation() const { return d_.orientation; }
    void Orientation(int v) { d_.orientation = std::uint16_t(v); }
    int Weight() const { return d_.weight; }
    void Weight(int v) { d_.weight = std::uint16_t(v); }
    int FontPrecision() const { return d_.outPrecision; }
    void FontPrecision(int v) { d_.outPrecision = std::uint8_t(v); }
    int ClipPrecision() const { return d_.clipPrecision; }
    void ClipPrecision(int v) { d_.clipPrecision = std::uint8_t(v); }
    int Quality() const { return d_.quality; }
    void Quality(int v) { d_.quality = std::uint8_t(v); }

    QVariantList FontDescription() const;
    // Fewer than fifteen elements: a warning box, nothing changes (answers false).
    bool FontDescription(const QVariantList& values);

    // The four calls a store answers; a write answers why it failed, empty when it did not.
    struct Store {
        std::function<QString(const QString&, const QString&)> getString;
        std::function<int(const QString&, const QString&)> getInt;
        std::function<QString(const QString&, const QString&, const QString&)> writeString;
        std::function<QString(const QString&, const QString&, int)> writeInt;
    };
    // A settings file's writes answer a status; a registry object's a code, its reason in
    // LastErrorText().
    template <class S, class Answer>
    static QString WriteFailure(S* s, const Answer& answer) {
        if constexpr (std::is_same_v<Answer, platform::Status>)
            return answer.ok() ? QString() : answer.message();
        else
            return answer == 0 ? QString() : QString(s->LastErrorText());
    }
    template <class S>
    static std::optional<Store> StoreOf(S* s) {
        if (!s) return std::nullopt;
        return Store{[s](const QString& a, const QString& b) { return QString(s->GetString(a, b)); },
                     [s](const QString& a, const QString& b) { return int(s->GetInt(a, b)); },
                     [s](const QString& a, const QString& b, const QString& v) {
                         return WriteFailure(s, s->WriteString(a, b, v));
                     },
                     [s](const QString& a, const QString& b, int v) { return WriteFailure(s, s->WriteInt(a, b, v)); }};
    }

    template <class S>
    platform::Status WriteIni(S* store, const QString& section = {}, const QString& entry = {},
                              const QString& id = {}) {
        return WriteIniTo(StoreOf(store), section, entry, id);
    }
    template <class S>
    std::optional<QVariantList> GetIni(S* store, const QString& section = {}, const QString& entry = {}) {
        return GetIniFrom(StoreOf(store), section, entry);
    }
    template <class S>
    platform::Status WriteReg(S* store, const QString& keyPath = {}, const QString& entry = {},
                              const QString& id = {}) {
        return WriteRegTo(StoreOf(store), keyPath, entry, id);
    }
    template <class S>
    std::optional<QVariantList> GetReg(S* store, const QString& keyPath = {}, const QString& entry = {}) {
        return GetRegFrom(StoreOf(store), keyPath, entry);
    }

    // Answers the first write the store refused, or the missing store or text (after its box).
    platform::Status WriteIniTo(const std::optional<Store>& store, const QString& section, const QString& entry,
                                const QString& id);
    std::optional<QVariantList> GetIniFrom(const std::optional<Store>& store, const QString& section,
                                           const QString& entry);
    platform::Status WriteRegTo(const std::optional<Store>& store, const QString& keyPath, const QString& entry,
                                const QString& id);
    std::optional<QVariantList> GetRegFrom(const std::optional<Store>& store, const QString& keyPath,
                                           const QString& entry);

    // The keys of the saved forms, in description order.
    static const QStringList& DescriptionKeys();
};
