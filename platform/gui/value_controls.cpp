#include "platform/gui/value_controls.h"

#include "platform/gui/dialog_window.h"

#include <QRadioButton>
#include <QValidator>

namespace platform::gui {

RadioButtonGroup::RadioButtonGroup(QWidget* owner, const QString& caption, int id) : QGroupBox(caption, owner) {
    setControlId(this, id);
}

QRadioButton* RadioButtonGroup::AddButton(QRadioButton* button, const QVariant& value) {
    if (button->parentWidget() != this) button->setParent(this);
    buttons_.emplace_back(button, value);
    connect(button, &QRadioButton::toggled, this, [this, value](bool on) {
        if (on) emit valueChanged(value);
    });
    return button;
}

QVariant RadioButtonGroup::Value() const {
    for (const auto& [b, v] : buttons_)
        if (b->isChecked()) return v;
    return {};
}

bool RadioButtonGroup::SetValue(const QVariant& value) {
    for (const auto& [b, v] : buttons_)
        if (v == value) {
            b->setChecked(true);
            return true;
        }
    return false;
}

namespace {
class UpperValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

void SetPicture(QLineEdit* edit, const QString& picture) {
    QString p = picture;
    if (p.startsWith(QLatin1String("@!"))) {
        edit->setValidator(new UpperValidator(edit));
        p = p.mid(2).trimmed();
    }
    if (!p.isEmpty()) edit->setMaxLength(int(p.size()));
}

}  // namespace platform::gui
