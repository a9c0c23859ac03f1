/*
 * A single-line edit that shows its focus by background colour, validates when it loses the focus
 * and lets keys and the right mouse button run actions. A failed validation is reported to the
 * surrounding data window, or else to the dialog, and the field then fetches the focus back. Steps
 * that would disturb an event still being handled are posted with a zero timer and hold a
 * QPointer, as the field may be gone by then. Brushes and font come from the globals and fall back
 * to defaults when missing.
 */
#include "lib/sle_standard.h"

#include "lib/brush.h"
#include "lib/font.h"
#include "platform/gui/data_window.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/virtual_keys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Looks no further than the field's own top-level window, which is itself still tested; a data
// window that merely owns that window is not found.
platform::gui::DataWindow* dataWindowOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (auto* dw = qobject_cast<platform::gui::DataWindow*>(p)) return dw;
    return nullptr;
}

platform::gui::DialogWindow* dialogOf(QWidget* w) { return qobject_cast<platform::gui::DialogWindow*>(w->window()); }

// The field that is taking the focus back after its validation failed. The field that loses
// the focus to it does not validate: two neighbouring fields that both fail would otherwise
// hand the focus back and forth for ever.
QPointer<sleStandard>& reclaiming() {
    static QPointer<sleStandard> field;
    return field;
}

}  // namespace

// A missing key, a value of another type and an object that is no Brush all give the empty brush.
QBrush GlobalBrush(const QString& key) {
    const QVariant v = GetGlobal(key);
    if (!v.canConvert<GlobalObjectPtr>()) return QBrush();
    auto brush = std::dynamic_pointer_cast<Brush>(v.value<GlobalObjectPtr>());
    return brush ? brush->Handle() : QBrush();
}

sleStandard::sleStandard(QWidget* owner, int id) : SingleLineEdit(owner, id) {
    keys_.clear();
    if (auto* dw = dataWindowOf(this))
        host_ = dw->Surface();
    else
        host_ = owner ? owner->window() : nullptr;
    const QVariant font = GetGlobal(QStringLiteral("EDITFONT"));
    if (font.canConvert<GlobalObjectPtr>())
        if (auto f = std::dynamic_pointer_cast<Font>(font.value<GlobalObjectPtr>())) setFont(f->ToQFont());
}

// Entries are appended and keyReleaseEvent() stops at the first match, so a second action for the
// same key is not reached.
sleStandard& sleStandard::SetKey(int virtualKey, Action action) {
    keys_.emplace_back(virtualKey, std::move(action));
    return *this;
}

sleStandard& sleStandard::SetRightMouseKey(Action action) {
    rightButton_ = std::move(action);
    return *this;
}

sleStandard& sleStandard::Enable() {
    setEnabled(true);
    // Enabling does not give the focus, so the field starts in the colour for no focus;
    // focusChanged() sets the other one.
    SetBackground(GlobalBrush(QStringLiteral("GOBRUSHNOTFOCUS")));
    return *this;
}

sleStandard& sleStandard::Disable() {
    setEnabled(false);
    SetBackground(GlobalBrush(QStringLiteral("GOBRUSHNOTFOCUS")));
    return *this;
}

void sleStandard::focusChanged(bool gained) {
    bool focusColour = gained;
    if (gained)
        if (auto* dw = dataWindowOf(this)) focusColour = !dw->ReadOnly();
    SetBackground(GlobalBrush(focusColour ? QStringLiteral("GOBRUSHFOCUS") : QStringLiteral("GOBRUSHNOTFOCUS")));
}

void sleStandard::focusInEvent(QFocusEvent* event) {
    // Runs before the edit handles the focus, and again when the field takes the focus back after
    // a failed validation.
    if (when_) when_(*this);
    // Qt hands the focus to a clicked widget before the click arrives: remember that this
    // click is the one that brought the focus.
    focusByClick_ = event->reason() == Qt::MouseFocusReason;
    SingleLineEdit::focusInEvent(event);
    focusChanged(true);
}

void sleStandard::focusOutEvent(QFocusEvent* event) {
    if (valid_ && !reclaiming()) {
        const bool ok = valid_(*this);
        auto* dw = dataWindowOf(this);
        auto* dlg = dw ? nullptr : dialogOf(this);
        if (dw)
            dw->setValid(ok);
        else if (dlg)
            dlg->setValid(ok);
        if (!ok) {
            if (dw)
                dw->setCurrentControl(this);
            else if (dlg)
                dlg->setCurrentControl(this);
            // Keep the focus: take it back once the focus change has run its course.
            QPointer<sleStandard> guard(this);
            QTimer::singleShot(0, this, [guard] {
                if (!guard) return;
                reclaiming() = guard;
                guard->setFocus(Qt::OtherFocusReason);
                // Reset straight after setFocus(), during which the other field loses the focus;
                // left set, it would switch off validation for every field.
                reclaiming() = nullptr;
            });
            // Skips the base handler and the colour change, so the field goes on looking focused
            // until the timer brings the focus back.
            return;
        }
    }
    SingleLineEdit::focusOutEvent(event);
    focusChanged(false);
}

void sleStandard::postFocusMove(bool next) {
    QPointer<sleStandard> guard(this);
    QTimer::singleShot(0, this, [guard, next] {
        // Checked when the timer fires: if something else has moved the focus meanwhile, a second
        // move would skip a field.
        if (guard && guard->hasFocus()) guard->focusNextPrevChild(next);
    });
}

void sleStandard::keyPressEvent(QKeyEvent* event) {
    const int vk = platform::gui::virtualKey(event);
    SingleLineEdit::keyPressEvent(event);
    if (vk == platform::gui::VK_DOWN || vk == platform::gui::VK_RETURN)
        postFocusMove(true);
    else if (vk == platform::gui::VK_UP)
        postFocusMove(false);
}

void sleStandard::keyReleaseEvent(QKeyEvent* event) {
    SingleLineEdit::keyReleaseEvent(event);
    const int vk = platform::gui::virtualKey(event);
    for (auto& [key, action] : keys_)
        if (key == vk && vk != 0) {
            if (action) action(*this);
            break;
        }
}

void sleStandard::mousePressEvent(QMouseEvent* event) {
    // On the click that brings the focus hasFocus() is already true, so the flag is needed to tell
    // it from a later click.
    const bool hadFocus = hasFocus() && !focusByClick_;
    focusByClick_ = false;
    SingleLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !hadFocus) {
        QString t = text();
        // The caret goes behind the last character that is not a blank: "Meier" followed by three
        // blanks gives 5, not 8. Later clicks leave it where the user clicked.
        int n = int(t.size());
        while (n > 0 && t.at(n - 1) == QLatin1Char(' ')) --n;
        QPointer<sleStandard> guard(this);
        QTimer::singleShot(0, this, [guard, n] {
            if (guard) {
                guard->deselect();
                guard->setCursorPosition(n);
            }
        });
    }
    // Fires on the press, whereas key actions wait for the release.
    if (event->button() == Qt::RightButton && rightButton_) rightButton_(*this);
}
