/*
 * Builds the shell's two menus, holds the tables of their toolbars and draws the toolbar images.
 * The empty shell's menu is put together from the fixed popup table, the command rows handed in
 * and the options with the recent projects, while the standard menu is written out item by item.
 * Both look up their keys by item id in one accelerator table. Toolbar rows refer to menu items by
 * id and to images by number, and the strip at the end paints each numbered image into its own
 * 16-pixel cell.
 */
#include "app/core/shell/shell_menu.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace marovelion {

using platform::gui::Menu;

namespace {

// These captions double as keys: items are added to a popup by its caption, and a popup names its
// parent the same way. Use the constants wherever a popup is meant, since a text that differs only
// by its ampersand would not match.
const QString kDatei = QStringLiteral("&Datei");
const QString kObjekt = QStringLiteral("&Objektverwaltung");
const QString kGesetze = QStringLiteral("&Gesetzestexte");
const QString kExtras = QStringLiteral("&Extras");
const QString kAnwendungen = QStringLiteral("&Anwendungen");
const QString kInternet = QStringLiteral("&Internet");
const QString kFenster = QStringLiteral("&Fenster");
const QString kHilfe = QStringLiteral("&Hilfe");
const QString kTechnik = QStringLiteral("&Technische Informationen");

// The first row with the id wins; an id without a row gets an empty key sequence, which means no
// shortcut.
QKeySequence acceleratorOf(int id) {
    for (const ShellAccelerator& a : EmptyShellMenuAccelerators())
        if (a.item == id) return a.keys;
    return {};
}

// Takes the command last, while AddItem wants it before the caption. Captions are decoded as UTF-8
// because some carry umlauts; the command names are plain ASCII, for which Latin-1 is enough.
void item(Menu& m, const QString& popup, int id, const char* caption, const char* status, const char* command) {
    m.AddItem(popup, id, QString::fromLatin1(command), QString::fromUtf8(caption), QString::fromUtf8(status),
              acceleratorOf(id));
}

// The recent projects stand in "&Datei" between "Projekt &schließen" and "&Beenden".
constexpr int kRecentProjectsOrder = 50;

}  // namespace

// An empty third field puts a popup on the menu bar, in the order of this table; otherwise the
// popup goes into the parent with that caption, at its order number. Anwendungen thus stands in
// Extras at 60 with a separator on both sides, and Technische Informationen in Hilfe at 30.
const std::vector<ShellPopup>& EmptyShellMenuPopups() {
    static const std::vector<ShellPopup> popups{
        {kIdDatei, kDatei, {}},
        {kIdObjektverwaltung, kObjekt, {}},
        {kIdGesetze, kGesetze, {}},
        {kIdExtras, kExtras, {}},
        {kIdAnwendungen, kAnwendungen, kExtras, {}, 60, true, true},
        {kIdInternet, kInternet, {}},
        {kIdFenster, kFenster, {}, QStringLiteral("Fenster anordnen")},
        {kIdHilfe, kHilfe, {}},
        {kIdTechnik, kTechnik, kHilfe, {}, 30},
    };
    return popups;
}

const std::vector<ShellAccelerator>& EmptyShellMenuAccelerators() {
    static const std::vector<ShellAccelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_P), kIdProjektexplorer},
        {QKeySequence(Qt::CTRL | Qt::Key_N), kIdProjektNeu},
        {QKeySequence(Qt::CTRL | Qt::Key_L), kIdProjektLoeschen},
        {QKeySequence(Qt::CTRL | Qt::Key_F4), kIdProjektSchliessen},
        {QKeySequence(Qt::ALT | Qt::Key_F4), kIdBeenden},
        {QKeySequence(Qt::CTRL | Qt::Key_O), kIdAktuellesProfil},
        {QKeySequence(Qt::CTRL | Qt::Key_X), kIdVoreinstellungen},
    };
    return table;
}

// Works popup by popup: collects the entries, sorts them by order, then adds them, descending into
// a nested popup as soon as its turn comes. The pointers in commands must not be null. A popup
// whose parent caption matches no other popup is left out of the menu.
std::unique_ptr<Menu> BuildEmptyShellMenu(const ShellMenuOptions& options,
                                          const std::vector<const ShellCommand*>& commands) {
    auto menu = std::make_unique<Menu>();
    Menu& m = *menu;
    const std::vector<ShellPopup>& popups = EmptyShellMenuPopups();
    // One entry of a popup: an item, a popup below it, or the place of the recent projects.
    struct Entry {
        int order;
        const ShellCommand* command = nullptr;
        const ShellPopup* popup = nullptr;
    };
    auto addRecentProjects = [&] {
        bool any = false;
        // Only the first five names count, and an empty one is skipped without closing the gap.
        // The list A, empty, C gives "&1 A" with id 2 and OpenProject1, then "&3 C" with id 4 and
        // OpenProject3. The separator waits for the first real name, so an empty list adds
        // nothing.
        for (int i = 0; i < 5 && i < options.recentProjects.size(); ++i) {
            const QString& name = options.recentProjects[i];
            if (name.isEmpty()) continue;
            if (!any) m.AddSeparator(kDatei);
            any = true;
            const int n = i + 1;
            const QString caption = QStringLiteral("&%1 %2").arg(QString::number(n), name);
            m.AddItem(kDatei, n + 1, QStringLiteral("OpenProject%1").arg(n), caption,
                      options.textProjekt + QLatin1Char(' ') + name + QLatin1Char(' ') + options.textOeffnen);
        }
    };
    std::function<void(const ShellPopup&)> fill = [&](const ShellPopup& popup) {
        std::vector<Entry> entries;
        for (const ShellCommand* c : commands)
            if (c->item.id != 0 && c->item.popup == popup.id &&
                (options.festsetzungen || !c->item.onlyWithFestsetzungen))
                entries.push_back({c->item.order, c, nullptr});
        for (const ShellPopup& p : popups)
            if (!p.parent.isEmpty() && p.parent == popup.caption) entries.push_back({p.order, nullptr, &p});
        if (popup.id == kIdDatei) entries.push_back({kRecentProjectsOrder});
        // Equal orders keep the sequence in which they were collected: commands as handed in, then
        // popups, then the recent projects. A command of order 50 in Datei therefore comes before
        // the recent projects, which a sort that is not stable would not guarantee.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.order < b.order; });
        for (const Entry& e : entries) {
            if (e.command) {
                // The separator belongs to the row, so it goes away with an item that the options
                // leave out.
                if (e.command->item.separatorBefore) m.AddSeparator(popup.caption);
                m.AddItem(popup.caption, e.command->item.id, e.command->name, e.command->item.caption,
                          e.command->item.statusText, acceleratorOf(e.command->item.id));
            } else if (e.popup) {
                if (e.popup->separatorBefore) m.AddSeparator(popup.caption);
                m.AddPopup(popup.caption, e.popup->caption);
                fill(*e.popup);
                if (e.popup->separatorAfter) m.AddSeparator(popup.caption);
            } else {
                addRecentProjects();
            }
        }
    };
    for (const ShellPopup& p : popups)
        if (p.parent.isEmpty()) {
            m.AddPopup({}, p.caption);
            fill(p);
        }
    return menu;
}

// Each row holds an image number, a menu item id and a text; a row of zeros names neither image
// nor item. The ids are bare numbers here and must be kept in step with the menu's items by hand.
const std::vector<ShellToolButton>& EmptyShellMenuToolbar() {
    static const std::vector<ShellToolButton> table{
        {5, 7721, QStringLiteral("Korvalin Marovelion beenden")},
        {0, 0, {}},
        {102, 7717, QStringLiteral("Neues Projekt")},
        {4, 7716, QStringLiteral("Projektexplorer")},
        {123, 7718, QStringLiteral("Projekt löschen")},
        {0, 0, {}},
        {106, 7733, QStringLiteral("Korvalin Marovelion Voreinstellungen")},
        {15, 7723, QStringLiteral("Objekte verwalten")},
        {0, 0, {}},
        {1, 7735, QStringLiteral("Flächenbilanzen verwalten")},
        {0, 0, {}},
        {37, 7737, QStringLiteral("Datenreorganisation")},
        {0, 0, {}},
        {6, 7719, QStringLiteral("Projekt schließen")},
        {0, 0, {}},
        {110, 7760, QStringLiteral("Info über Korvalin Marovelion")},
        {0, 0, {}},
        {0, 0, {}},
        {126, 7758, QStringLiteral("Zu AutoCAD Map umschalten")},
        {0, 0, {}},
        {0, 0, {}},
        {125, 7753, QStringLiteral("Email an das Korvalin-Supportteam")},
        {72, 7751, QStringLiteral("Korvalin-Homepage")},
    };
    return table;
}

std::unique_ptr<Menu> BuildStandardShellMenu() {
    auto menu = std::make_unique<Menu>();
    Menu& m = *menu;
    const QString datei = QStringLiteral("&Datei"), satz = QStringLiteral("Daten&satz"),
                  grafik = QStringLiteral("&Grafik"), anzeige = QStringLiteral("&Anzeige");
    m.AddPopup({}, datei);
    item(m, datei, 15204, "&Schliessen", "", "ENDWINDOW");
    m.AddPopup({}, satz);
    item(m, satz, 15206, "&Neu", "", "DS_NEU");
    item(m, satz, 15207, "Löschen", "", "DS_DELETE");
    item(m, satz, 15208, "&Kopieren", "", "DS_COPY");
    m.AddSeparator(satz);
    item(m, satz, 15210, "&Erster", "", "GOTOP");
    item(m, satz, 15211, "&Vorheriger", "", "SKIPPREVIOUS");
    item(m, satz, 15212, "Nä&chster", "", "SKIPNEXT");
    item(m, satz, 15213, "&Letzter", "", "GOBOTTOM");
    m.AddPopup({}, grafik);
    item(m, grafik, 15215, "&Elemente anzeigen", "", "DDEOBJZEIG");
    m.AddPopup({}, anzeige);
    item(m, anzeige, 15217, "&Tabelle", "", "VIEWTABLE");
    item(m, anzeige, 15218, "&Formular", "", "VIEWFORM");
    return menu;
}

// Each id here other than 0 is repeated from an item of BuildStandardShellMenu, so a change must
// be made in both. Of the image numbers, only 126 has a drawing of its own in paintImage; the
// others fall to its numbered tile.
const std::vector<ShellToolButton>& StandardShellMenuToolbar() {
    static const std::vector<ShellToolButton> table{
        {3, 15204, QStringLiteral("Datei beenden")},
        {100, 15206, QStringLiteral("Neuen Datensatz anlegen")},
        {121, 15207, QStringLiteral("Markierten Datensatz löschen")},
        {0, 0, {}},
        {31, 15208, QStringLiteral("Copy")},
        {0, 0, {}},
        {129, 15210, QStringLiteral("Zum ersten Datensatz springen")},
        {127, 15211, QStringLiteral("Zum vorherigen Datensatz springen")},
        {128, 15212, QStringLiteral("Zum nächsten Datensatz springen")},
        {130, 15213, QStringLiteral("Zum letzten Datensatz springen")},
        {0, 0, {}},
        {131, 15217, QStringLiteral("Datei als Tabelle anzeigen")},
        {132, 15218, QStringLiteral("Eingabemaske anzeigen")},
        {126, 15215, QStringLiteral("Elemente in Zeichnung anzeigen")},
    };
    return table;
}

// --- Pictures ------------------------------------------------------------------------------

namespace {

// Coordinates are those of one 16 by 16 cell. The outline makes drawRect one pixel larger than its
// size, so the body that starts at 1, 4 with 11 by 9 reaches 12, 13.
void folder(QPainter& p, bool open) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(255, 204, 64));
    p.drawRect(1, 4, 11, 9);
    p.drawRect(1, 3, 4, 1);
    if (open) {
        QPolygon lid{{3, 7}, {15, 7}, {12, 13}, {1, 13}};
        p.setBrush(QColor(255, 230, 128));
        p.drawPolygon(lid);
    }
}

void arrow(QPainter& p, bool out) {
    p.setPen(QPen(QColor(0, 128, 0), 2));
    if (out) {
        p.drawLine(8, 8, 14, 2);
        p.drawLine(10, 2, 14, 2);
        p.drawLine(14, 2, 14, 6);
    } else {
        p.drawLine(14, 2, 8, 8);
        p.drawLine(8, 4, 8, 8);
        p.drawLine(8, 8, 12, 8);
    }
}

// Draws at the origin and leaves pen, brush, font and smoothing changed, so the caller must move
// the painter to the cell first and save and restore its state around the call.
void paintImage(QPainter& p, int n) {
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (n) {
    case 1:  // table
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 13, 11);
        p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
        for (int y = 8; y < 13; y += 3) p.drawLine(1, y, 14, y);
        p.drawLine(6, 2, 6, 13);
        break;
    case 4:
        folder(p, true);
        arrow(p, false);
        break;
    case 5:
        folder(p, false);
        arrow(p, true);
        break;
    case 6:
        folder(p, true);
        arrow(p, false);
        p.fillRect(6, 12, 4, 2, QColor(200, 0, 0));
        break;
    case 15:  // coloured shapes
        p.setPen(Qt::black);
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(1, 1, 7, 7);
        p.setBrush(QColor(0, 0, 220));
        p.drawRect(8, 7, 7, 7);
        p.setBrush(QColor(0, 170, 0));
        p.drawPolygon(QPolygon{{1, 14}, {4, 9}, {7, 14}});
        break;
    case 37: {  // circular arrow
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0, 96, 192), 2));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at 30 degrees and runs for 300, which leaves a gap of 60 on the right with
        // the arrow head at its upper end.
        p.drawArc(2, 2, 12, 12, 30 * 16, 300 * 16);
        p.setBrush(QColor(0, 96, 192));
        p.drawPolygon(QPolygon{{11, 1}, {15, 5}, {10, 6}});
        break;
    }
    case 72:  // globe with magnifier
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(0, 64, 128));
        p.setBrush(QColor(64, 160, 255));
        p.drawEllipse(1, 1, 10, 10);
        p.drawLine(1, 6, 11, 6);
        p.drawEllipse(4, 1, 4, 10);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(10, 10, 15, 15);
        break;
    case 102:  // blank page
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon{{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}});
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
        break;
    case 106:  // bulleted list
        p.setPen(Qt::black);
        for (int y = 3; y < 15; y += 4) {
            p.fillRect(2, y, 2, 2, QColor(0, 0, 160));
            p.drawLine(6, y + 1, 14, y + 1);
        }
        break;
    case 110: {  // blue "i"
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 64, 200));
        p.drawEllipse(1, 1, 14, 14);
        p.setBrush(Qt::white);
        // Without a pen a rectangle covers exactly its size: the stem takes rows 7 to 12 and the
        // dot rows 4 and 5, so row 6 stays blue between them.
        p.drawRect(7, 7, 2, 6);
        p.drawRect(7, 4, 2, 2);
        break;
    }
    case 123:  // waste bin
        p.setPen(Qt::black);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(3, 4, 10, 11);
        p.drawRect(2, 2, 12, 2);
        for (int x = 5; x < 12; x += 3) p.drawLine(x, 6, x, 13);
        break;
    case 125:  // letter
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 220));
        p.drawRect(1, 3, 14, 10);
        p.drawLine(1, 3, 8, 9);
        p.drawLine(8, 9, 15, 3);
        break;
    case 126: {  // the CAD program's emblem
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(0, 0, 16, 16);
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        // Text is drawn with the pen, which was switched off for the tile.
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    default: {  // the other images of the strip: a plain numbered tile
        p.setPen(QColor(96, 96, 96));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(1, 1, 13, 13);
        QFont f = p.font();
        f.setPixelSize(7);
        p.setFont(f);
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString::number(n));
    }
    }
}

}  // namespace

BMPTOOLBAR_EMPTYSHELLMENU::BMPTOOLBAR_EMPTYSHELLMENU() : QPixmap(16 * kImages, 16) {
    // A new pixmap has undefined contents, so it is cleared before the painter starts; whatever a
    // picture leaves unpainted stays transparent.
    fill(Qt::transparent);
    QPainter p(this);
    for (int n = 1; n <= kImages; ++n) {
        p.save();
        p.translate((n - 1) * 16, 0);
        // Set after the move, the clip applies to this cell alone: image 5 is held to x 64 to 79
        // of the strip. The restore below drops clip and move together; without it the moves would
        // add up.
        p.setClipRect(0, 0, 16, 16);
        paintImage(p, n);
        p.restore();
    }
}

// Numbers start at 1, so image(5) copies from x 64. A number outside 1 to kImages, such as the 0
// of an empty toolbar row, gives a null pixmap instead of a copy from beyond the strip.
QPixmap BMPTOOLBAR_EMPTYSHELLMENU::image(int n) const {
    if (n < 1 || n > kImages) return {};
    return copy((n - 1) * 16, 0, 16, 16);
}

}  // namespace marovelion
