// Controls that carry values: a radio group whose buttons stand for values, and the edit
// picture "@!" (everything typed in capitals) with an optional maximum length.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QVariant>

#include <vector>

class QRadioButton;

namespace platform::gui {

class RadioButtonGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioButtonGroup(QWidget* owner, const QString& caption = {}, int id = 0);

    // Adds a button (placed by the caller) for a value; answers it.
    QRadioButton* AddButton(QRadioButton* button, const QVariant& value);
    // The value of the checked button, none when no button is checked.
    QVariant Value() const;
    // Checks the button of that value; false when no button has it.
    bool SetValue(const QVariant& value);

signals:
    void valueChanged(const QVariant& value);

private:
    std::vector<std::pair<QRadioButton*, QVariant>> buttons_;
};

// Applies an edit picture: "@!" turns input into capitals; a template of that many
// characters limits the length ("@! XXXXXXXX": 8).
void SetPicture(QLineEdit* edit, const QString& picture);

}  // namespace platform::gui
