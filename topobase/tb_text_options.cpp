#include "topobase/tb_text_options.h"

#include "app/core/common/registry_root.h"
#include "platform/registry/registry.h"
#include "platform/xbase/functions.h"

namespace marovelion {

namespace {

namespace reg = platform::registry;

// A text value as the options dialog reads it back: empty unless it is a text, without its
// trailing blanks, and empty when longer than the dialog's read takes (2048 bytes with the
// terminating zero, one byte a character).
QString storedText(const QString& key, const QString& name) {
    constexpr qsizetype kReadBufferBytes = 2048;
    reg::QueriedValue v;
    if (reg::queryValue(reg::Root::CurrentUser, key, name, &v) != reg::kSuccess) return {};
    if ((v.data.size() + 1) / 2 > kReadBufferBytes || v.type != reg::kRegSz) return {};
    QString text = reg::textOf(v.data);
    while (!text.isEmpty() && text.back() == u' ') text.chop(1);
    return text;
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
