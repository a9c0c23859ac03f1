#include "platform/gui/single_line_edit.h"

#include "platform/gui/dialog_window.h"

#include <QStyle>

namespace platform::gui {

SingleLineEdit::SingleLineEdit(QWidget* owner, int id) : QLineEdit(owner) { setControlId(this, id); }

void SingleLineEdit::SetBackground(const QBrush& brush) {
    background_ = brush;
    QPalette p = palette();
    const QPalette standard = style() ? style()->standardPalette() : QPalette();
    p.setBrush(QPalette::Base, brush.style() == Qt::NoBrush ? standard.brush(QPalette::Base) : brush);
    setPalette(p);
}

}  // namespace platform::gui
