/*
 * Builds a project page with a file list on the left and buttons, a file type box and view
 * controls on the right. The derived constructor resolves the language library first, because the
 * base constructor needs the handle for its captions. Only once the controls exist is the data
 * table attached.
 */
#include "app/projects/tab_projekte_dateien.h"

#include "lib/language_library.h"
#include "lib/my_list_view.h"
#include "platform/gui/value_controls.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>

namespace marovelion {

namespace {

// "Zeichnung &importieren..." of PM_MENU.
constexpr int kDrawingImportItem = 1443;

// An empty name and a failed load both end in a default-constructed handle, so neither stops the
// page from being built.
LanguageLibrary::Handle loadLibrary(const QString& name) {
    if (!name.isEmpty())
        if (auto loaded = LanguageLibrary::Load(name); loaded.ok()) return loaded.value();
    return {};
}

}  // namespace

TAB_PROJEKTE_DATEIEN_Gen::TAB_PROJEKTE_DATEIEN_Gen(QWidget* owner, int controlId,
                                                   const LanguageLibrary::Handle& library)
    : ProjectListPageBase(owner, QStringLiteral("TAB_PROJEKTE_DATEIEN"), controlId) {
    // Captures by reference, so it must not be kept beyond this constructor call. The UTF-8
    // conversion matters for captions such as "Ö&ffnen".
    auto text = [&](int number, const char* german) {
        return LanguageText(library, number, QString::fromUtf8(german));
    };

    // The list spans 4 to 304 and the right column 310 to 416, which leaves a margin of 4 within
    // the width of 420.
    setLayoutSize(420, 250);
    QWidget* s = Surface();
    oDCLV_DATEIEN = place(new MyListView(s, 100), 100, QStringLiteral("LV_DATEIEN"), 4, 4, 300, 242);
    oCCPB_NEU =
        place(new QPushButton(text(61010, "&Neu erstellen"), s), 101, QStringLiteral("PB_NEU"), 310, 4, 106, 14);
    oCCPB_NEU->setToolTip(QStringLiteral("neue Datei erstellen"));
    oCCPB_BEARBEITEN =
        place(new QPushButton(text(61011, "Ö&ffnen"), s), 102, QStringLiteral("PB_BEARBEITEN"), 310, 22, 106, 14);
    oCCPB_BEARBEITEN->setToolTip(QStringLiteral("markierte Datei öffnen"));
    oDCGB_TYP = place(new QGroupBox(text(61012, "Dateityp"), s), 103, QStringLiteral("GB_TYP"), 310, 44, 106, 32);
    // Inset by 6 on both sides of the group box: 310 + 6 = 316, and 106 - 12 = 94.
    oDCCB_TYP = place(new QComboBox(s), 104, QStringLiteral("CB_TYP"), 316, 56, 94, 13);
    oDCCB_TYP->setToolTip(QStringLiteral("angezeigten Dateityp auswählen"));
    placeViewButtons(106, 316, 94, text);
    placeViewGroup(text(61013, "&Ansicht"), 105, 310, 82, 106, 62);
    connectListBlock();
    // The menu is the drawing page's too; a file page imports no drawings, so it does not offer to.
    if (auto* popup = oDCLV_DATEIEN->findChild<QMenu*>(QStringLiteral("PM_MENU")))
        for (QAction* item : popup->actions())
            if (item->data().toInt() == kDrawingImportItem) item->setVisible(false);
}

TAB_PROJEKTE_DATEIEN::TAB_PROJEKTE_DATEIEN(QWidget* owner, int controlId, platform::gui::DataServer* table,
                                           const QString& languageLibrary)
    : TAB_PROJEKTE_DATEIEN_Gen(owner, controlId, loadLibrary(languageLibrary)) {
    // A null table is allowed; the page then starts without a data source.
    if (table) Use(table);
}

TAB_PROJEKTE_DATEIEN::~TAB_PROJEKTE_DATEIEN() = default;

}  // namespace marovelion
