// The box that refuses what the user typed into a field, and the way back to that field.
//
// A box takes the focus while it is open and, once closed, leaves it where the window had it or
// where the window manager pleases (a default button, the next window). After a refusal the
// user types again into the field that was refused: RefusalBox() shows the box (through the
// modal seam) and then gives the field the focus back with its whole text selected, so that
// what is typed next replaces the refused text. The field is looked up again after the box: one
// that was closed, hidden or disabled meanwhile is left alone. returnToRefusedField() is that
// second step alone, for a box shown by other means.
#pragma once

#include <QString>

class QWidget;

namespace platform::gui {

// Shows the box owned by `owner` (the field's window when none is given) and returns to the
// field; answers the box's answer code.
int RefusalBox(QWidget* field, QWidget* owner, const QString& caption, const QString& text, unsigned style);

// Gives the field's window and the field the focus and selects its text (line edits, text
// edits, spin boxes, the edit of an editable combo box); a field gone or out of reach stays.
void returnToRefusedField(QWidget* field);

}  // namespace platform::gui
