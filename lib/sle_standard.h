// The standard single-line edit of the system's layouts.
//
// Compared with the plain edit it
// - takes the edit font from the named global store (EDITFONT) when it is created, and its
//   background from GOBRUSHFOCUS (while it has the focus, unless its window is read-only)
//   or GOBRUSHNOTFOCUS (otherwise, and after Enable and Disable);
// - moves the focus to the next control on Down and Enter and to the previous one on Up,
//   after the key's own handling (Enter still presses a dialog's default button);
// - puts the caret after the last non-blank character, selecting nothing, when a click
//   brings the focus into it;
// - runs optional actions: on getting the focus (WhenBlock), on losing it (ValidBlock: an
//   answer of false keeps the focus in the field and makes the window invalid; the field
//   that loses the focus while the failed one takes it back does not validate), on the
//   release of a registered key (first registration of a key wins), on the right button.
#pragma once

#include "platform/gui/single_line_edit.h"

#include <functional>
#include <vector>

class sleStandard : public platform::gui::SingleLineEdit {
    Q_OBJECT
public:
    using Action = std::function<void(sleStandard&)>;
    using Validation = std::function<bool(sleStandard&)>;

    explicit sleStandard(QWidget* owner, int id = 0);

    sleStandard& SetKey(int virtualKey, Action action);
    sleStandard& SetRightMouseKey(Action action);
    void WhenBlock(Action action) { when_ = std::move(action); }
    void ValidBlock(Validation action) { valid_ = std::move(action); }
    sleStandard& Enable();
    sleStandard& Disable();

    // The window whose focus chain the arrow keys walk (the form surface of a data window).
    QWidget* HostWindow() const { return host_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void focusChanged(bool gained);
    void postFocusMove(bool next);
    QWidget* host_ = nullptr;
    std::vector<std::pair<int, Action>> keys_;
    Action rightButton_;
    Action when_;
    Validation valid_;
    bool focusByClick_ = false;
};
