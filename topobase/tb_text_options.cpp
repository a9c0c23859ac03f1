#include "topobase/tb_text_options.h"

#include "app/core/common/registry_root.h"
#include "platform/registry/registry.h"
#include "platform/xbase/functions.h"

namespace marovelion {

namespace {

namespace reg = platform::registry;

// A text value as the options dialog reads it back (platform::registry::queryText).
QString storedText(const QString& key, const QString& name) {
    QString text;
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

TextOption textOption(const QString& category) {
    TextOption o;
    o.style = storedText(textOptionsKey(category), QStringLiteral("Textstil"));
    if (o.style.isEmpty()) o.style = QStringLiteral("Standard");
    const QString height = storedText(textOptionsKey(category), QStringLiteral("Texthoehe"));
    o.height = platform::xbase::Val(height).numberValue();
    if (o.height == 0) o.height = 1;
    return o;
}

}  // namespace marovelion
