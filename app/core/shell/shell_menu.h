// The shell's menu bar EMPTYSHELLMENU with its accelerators and toolbar, the menu of the
// generic table window, and the toolbar strip of the shell (the program's icons, which the
// shell shows too, are in app/core/common/program_icons.h).
//
// The popups, the places of the recent projects, the accelerators and the toolbar are fixed
// here; the items come from the rows of the shell commands (shell_command.h), each in its
// popup by its order. What the start-up adds (the recent-project items and the optional item
// 22848) comes in through ShellMenuOptions, because the window layer's menu only appends: the
// shell builds the menu again from the layout when those items arrive.
#pragma once

#include "app/core/common/program_icons.h"
#include "app/core/shell/shell_command.h"
#include "platform/gui/menu.h"

#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace marovelion {

// Command and popup ids of EMPTYSHELLMENU that code refers to.
enum ShellMenuId : int {
    kIdGesetze = 7728,
    kIdExtras = 7732,
    kIdInternet = 7748,
    kIdHilfe = 7759,
    kIdTechnik = 7761,
    kIdDatei = 7715,
    kIdProjektexplorer = 7716,
    kIdProjektNeu = 7717,
    kIdProjektLoeschen = 7718,
    kIdProjektSchliessen = 7719,
    kIdBeenden = 7721,
    kIdObjektverwaltung = 7722,
    kIdAktuellesProfil = 7723,
    kIdObjektprofile = 7725,
    kIdSicherheit = 7727,
    kIdVoreinstellungen = 7733,
    kIdFlaechenbilanzen = 7735,
    kIdDatenreorganisation = 7737,
    kIdAnwendungen = 7744,
    kIdFenster = 7754,
    kIdFensterUeberlappend = 7755,
    kIdFensterNebeneinander = 7756,
    kIdAutocadAnzeigen = 7758,
    kIdInfo = 7760,
    kIdHilfethemen = 7764,
    kIdHomepage = 7751,
    kIdEmail = 7753,
    kIdFestsetzungen = 22848,
};

// A popup of the menu bar with its own id (popups of the window layer have none).
struct ShellPopup {
    int id;
    QString caption;
    QString parent;           // empty: the menu bar
    QString statusText = {};  // shown while the popup is highlighted
    int order = 0;            // a popup below another: its place among that popup's entries
    bool separatorBefore = false;
    bool separatorAfter = false;
};

struct ShellMenuOptions {
    // Recent projects by position 1 to 5; an empty text gives no item.
    QStringList recentProjects;
    // Item 22848 "Festsetzungen überarbeiten" in front of item 7723.
    bool festsetzungen = false;
    // Status texts of the recent items: "<text5005> <name> <text5007>".
    QString textProjekt = QStringLiteral("Projekt");
    QString textOeffnen = QStringLiteral("öffnen");
};

// EMPTYSHELLMENU: the items of `commands` with their ids, command names, status texts and
// accelerators, in their popups; a row without an item id gives none.
std::unique_ptr<platform::gui::Menu> BuildEmptyShellMenu(const ShellMenuOptions& options,
                                                         const std::vector<const ShellCommand*>& commands);
// Its popups in menu order, with their ids.
const std::vector<ShellPopup>& EmptyShellMenuPopups();

struct ShellAccelerator {
    QKeySequence keys;
    int item;
};
// EMPTYSHELLMENU_ACCELERATOR.
const std::vector<ShellAccelerator>& EmptyShellMenuAccelerators();

// One toolbar button: image of the strip (1-based), the menu item it runs, its tooltip;
// image 0 is a separator.
struct ShellToolButton {
    int image;
    int item;
    QString tooltip;
};
const std::vector<ShellToolButton>& EmptyShellMenuToolbar();

// StandardShellMenu of the generic table window and its toolbar (stock images).
std::unique_ptr<platform::gui::Menu> BuildStandardShellMenu();
const std::vector<ShellToolButton>& StandardShellMenuToolbar();

// The strip of 135 toolbar images of 16 x 16 pixels.
class BMPTOOLBAR_EMPTYSHELLMENU : public QPixmap {
public:
    BMPTOOLBAR_EMPTYSHELLMENU();
    static constexpr int kImages = 135;
    // Image n of the strip, counted from 1.
    QPixmap image(int n) const;
};

}  // namespace marovelion
