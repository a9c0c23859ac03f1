// The Topobase text options: for each text category the text style and the text height, kept
// under HKEY_CURRENT_USER "SOFTWARE\Veldrak\Korvalin\Marovelion5\TOPOBASE\Texte\" + category
// ("Textstil", "Texthoehe"). The options dialog (wdlg_tb_options.h) edits them; textOption() is
// how the display-model generation reads them.
#pragma once

#include <QString>
#include <QStringList>

namespace marovelion {

// The registry key of a category.
QString textOptionsKey(const QString& category);
// The six categories the dialog offers, in their order.
const QStringList& textOptionCategories();

struct TextOption {
    QString style;   // "Standard" when empty
    double height;   // 1 when empty or not a number other than 0
};
// The values of a category as the display-model generation uses them (also "Bemassung").
TextOption textOption(const QString& category);

}  // namespace marovelion
