#include "platform/gui/refusal_box.h"

#include "platform/gui/modal_seam.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace platform::gui {

int RefusalBox(QWidget* field, QWidget* owner, const QString& caption, const QString& text, unsigned style) {
    QPointer<QWidget> guarded(field);
    const int answer =
        ModalSeam::instance().messageBox(owner ? owner : (field ? field->window() : nullptr), caption, text, style);
    returnToRefusedField(guarded);
    return answer;
}

namespace {

void focusAndSelect(QWidget* field) {
    if (!field || !field->isVisible() || !field->isEnabled()) return;
    QWidget* window = field->window();
    if (window && !window->isActiveWindow()) window->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        rich->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

}  // namespace

void returnToRefusedField(QWidget* field) {
    focusAndSelect(field);
    // The key that asked (Enter in an entry line) may still have a move of the focus on its way,
    // posted before the box: the field takes the focus back once that has run.
    QPointer<QWidget> guarded(field);
    if (field) QTimer::singleShot(0, field, [guarded] { focusAndSelect(guarded); });
}

}  // namespace platform::gui
