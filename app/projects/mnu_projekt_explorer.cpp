/*
 * Builds the whole menu in the constructor, in the order of the calls: open and new, then the
 * export submenu and import, then delete behind a separator of its own.
 */
#include "app/projects/mnu_projekt_explorer.h"

#include "app/core/common/language_texts.h"

namespace marovelion {

MNUPROJEKTEXPLORER::MNUPROJEKTEXPLORER() {
    // Fetched once because the caption also names the submenu: the popup and both export items
    // must be given the same string, whatever the language.
    const QString exports = GETRESSTRING(QStringLiteral("Projekte e&xportieren"), 5015);
    AddItem({}, 6235, QStringLiteral("PROJEKTOEFFNEN"), GETRESSTRING(QStringLiteral("Projekt &öffnen"), 5011),
            QStringLiteral("Markiertes Projekt öffnen"));
    AddItem({}, 6236, QStringLiteral("DATEIPROJEKTNEU"), GETRESSTRING(QStringLiteral("Projekt &neu"), 5013),
            QStringLiteral("Neues Projekt erstellen"));
    AddSeparator({});
    AddPopup({}, exports);
    AddItem(exports, 6239, QStringLiteral("EXPORTALLPROJECTS"),
            GETRESSTRING(QStringLiteral("&Alle Projekte..."), 5017));
    AddItem(exports, 6240, QStringLiteral("EXPORTCURRENTPROJECT"),
            GETRESSTRING(QStringLiteral("&Markiertes Projekt..."), 5019));
    AddItem({}, 6241, QStringLiteral("IMPORTPROJECTS"), GETRESSTRING(QStringLiteral("Projekte &importieren..."), 5021));
    AddSeparator({});
    AddItem({}, 6243, QStringLiteral("PROJEKTLOESCHEN"), GETRESSTRING(QStringLiteral("Projekt &löschen"), 5023),
            QStringLiteral("Markiertes Projekt löschen"));
}

}  // namespace marovelion
