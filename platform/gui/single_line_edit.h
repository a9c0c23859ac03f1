// Single-line edits with password style and a settable background.
#pragma once

#include <QBrush>
#include <QLineEdit>

namespace platform::gui {

class SingleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SingleLineEdit(QWidget* owner, int id = 0);

    void SetPassword(bool on) { setEchoMode(on ? Password : Normal); }
    bool IsPassword() const { return echoMode() == Password; }
    // An empty brush gives back the style's default background.
    void SetBackground(const QBrush& brush);
    QBrush Background() const { return background_; }

private:
    QBrush background_;
};

}  // namespace platform::gui
