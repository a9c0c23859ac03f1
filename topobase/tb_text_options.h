// The Topobase text options: for each text category the text style and the text height, kept
// under HKEY_CURRENT_USER "SOFTWARE\Veldrak\Korvalin\Marovelion5\TOPOBASE\Texte\" + category
// ("Textstil", "Texthoehe"). The options dialog (wdlg_tb_options.h) edits them; textOption() is
// how the display-model generation reads them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace marovelion {

// The registry key of a category.
QString textOptionsKey(const QString& category);
// The six categories the dialog offers, in their order.
const QStringList& textOptionCategories();

// A text height as the user writes it: a number with a decimal comma or point ("2,4", "2.5",
// "3"), blanks around it allowed; nothing for any other text (also a negative number).
std::optional<double> textHeightOf(const QString& text);

struct TextOption {
    QString style;  // "Standard" when empty
    double height;  // 1 when empty, 0 or no height (textHeightOf)
};
// The values of a category as the display-model generation uses them (also "Bemassung").
TextOption textOption(const QString& category);

}  // namespace marovelion
