/*
 * Reads the text style and height of a category from the current user's registry and turns them
 * into values that can be used directly. textOption() builds the key, fetches both raw texts
 * through storedText() and replaces what is empty or unusable with defaults. The height passes
 * through textHeightOf(), which works on any typed text. Option values are not cached, so each
 * call reads the registry again.
 */
#include "topobase/tb_text_options.h"

#include "app/core/common/registry_root.h"
#include "platform/registry/registry.h"

#include <QRegularExpression>

namespace marovelion {

namespace {

namespace reg = platform::registry;

// A text value as the options dialog reads it back (platform::registry::queryText).
QString storedText(const QString& key, const QString& name) {
    QString text;
    // A failed read looks the same as an empty value, which leaves textOption() one case to cover
    // with its defaults.
    return reg::queryText(reg::Root::CurrentUser, key, name, &text) == reg::kSuccess ? text : QString();
}

}  // namespace

QString textOptionsKey(const QString& category) {
    return kRegistryRoot + QStringLiteral("\\TOPOBASE\\Texte\\") + category;
}

const QStringList& textOptionCategories() {
    static const QStringList categories = {QStringLiteral("Legendenüberschriften"), QStringLiteral("Legendentext"),
                                           QStringLiteral("Nutzungsschablone"),     QStringLiteral("freie Eingabe"),
                                           QStringLiteral("Flächengrößen"),         QStringLiteral("Flächennummern")};
    return categories;
}

std::optional<double> textHeightOf(const QString& text) {
    // At least one digit is required and at most one separator allowed: "2," passes, while
    // "1.000,5", "1e3", "-2" and "," do not.
    static const QRegularExpression number(QStringLiteral("^[0-9]+([.,][0-9]*)?$|^[.,][0-9]+$"));
    QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // By now the comma is a point, so " ,5 " has become ".5" and goes on as "0.5".
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A digit string too long for a double passes the pattern but fails the conversion, and so
    // counts as no height.
    return ok ? std::optional<double>(value) : std::nullopt;
}

TextOption textOption(const QString& category) {
    TextOption o;
    o.style = storedText(textOptionsKey(category), QStringLiteral("Textstil"));
    if (o.style.isEmpty()) o.style = QStringLiteral("Standard");
    const QString height = storedText(textOptionsKey(category), QStringLiteral("Texthoehe"));
    // A height the dialog of an earlier version stored unchecked is no height: the default, not
    // its leading digits.
    o.height = textHeightOf(height).value_or(0);
    // Refused text arrives here as 0, as does a stored "0" or "0,0"; all of them become 1.
    if (o.height == 0) o.height = 1;
    return o;
}

}  // namespace marovelion
