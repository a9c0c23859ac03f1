// Menus whose items carry a command identifier, a command name and a status text.
//
// A Menu is a tree of items (popups hold items); each item has an identifier (0 for popups
// and separators), a name symbol (the command name that the owner window's member of that
// name answers), its caption, a status-bar text and an accelerator. Items() lists the
// commands in menu order as (identifier, name) pairs.
//
// The state of an item by identifier is answered as the window system's menu state flags
// (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE); an unknown identifier answers -1.
// BuildMenuBar()/BuildPopup() make the Qt menus; a chosen item calls the handler given with
// the item's identifier and name. State changes after building reach the built actions.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform::gui {

enum MenuState : int { MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_HILITE = 0x80 };

struct MenuEntry {
    int id = 0;
    QString name;
};

class Menu {
public:
    using Handler = std::function<void(int id, const QString& name)>;

    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Appends a command item to the popup `popupPath` ("&Datei", or "" for the top level).
    void AddItem(const QString& popup, int id, const QString& name, const QString& caption,
                 const QString& statusText = {}, const QKeySequence& accelerator = {});
    // Appends a popup (below another popup, or at the top level when `parentPopup` is empty).
    void AddPopup(const QString& parentPopup, const QString& caption);
    void AddSeparator(const QString& popup);

    // The command items in menu order; the same list until items are added.
    const std::vector<MenuEntry>& Items() const { return entries_; }

    bool EnableItem(int id);
    bool DisableItem(int id);  // greyed, as the class library does
    bool CheckItem(int id);
    bool UncheckItem(int id);
    // Sets raw state flags (tests, highlighting).
    bool SetState(int id, int flags);
    int GetState(int id) const;
    QString StatusText(int id) const;

    QMenuBar* BuildMenuBar(QWidget* parent, Handler handler);
    QMenu* BuildPopup(QWidget* parent, Handler handler);
    // The built action of an item, or none.
    QAction* Action(int id) const;

    struct Node;  // layout of the menu tree (menu.cpp)

private:
    Node* findPopup(const QString& caption) const;
    Node* findItem(int id) const;
    void update(Node* node) const;
    void updateItems() const;  // every item's action after the state of its node
    std::unique_ptr<Node> root_;
    std::vector<MenuEntry> entries_;
};

}  // namespace platform::gui
