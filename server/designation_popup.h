// What the application object asks of the designation popup tree: the window lives in a unit
// of its own and is made by the factory the program sets (KVFSSERV::setPopupFactory).
//
// The popup belongs to the application object once made; when the window is destroyed it
// tells its owner (popupDestroyed), and the owner forgets it when it is the popup of record.
// There is one at a time: CLEARPOPUPWIN deletes the window it drops, and a SHOWPOPUP asked
// while the popup is being made (from a box of its constructor) makes no second one.
#pragma once

class QWidget;

namespace marovelion {

class DesignationPopup {
public:
    virtual ~DesignationPopup() = default;
    // The top-level window (to show, hide, ask whether it is minimized).
    virtual QWidget* window() = 0;
    // Rebuilds the tree from the owner's designation table.
    virtual void INITDATA() = 0;
    // Shows the window at its remembered origin; hides it, remembering the origin (and
    // telling the owner that the popup is no longer visible).
    virtual void SHOW() = 0;
    virtual void HIDE() = 0;
};

}  // namespace marovelion
