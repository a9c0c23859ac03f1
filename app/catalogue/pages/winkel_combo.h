// WINKELCOMBO: the editable drop-down list of angles of the hatch and symbol pages. Its list
// holds 360 / step entries, the angles 0, step, 2 x step, ... formatted three characters wide,
// right-aligned with leading blanks (" 30"); it is not sorted and its text stays editable. It
// starts with the step 30 and its first entry selected.
#pragma once

#include <QComboBox>

namespace marovelion {

class WINKELCOMBO : public QComboBox {
    Q_OBJECT
public:
    explicit WINKELCOMBO(QWidget* parent = nullptr);
    void FILLWINKEL(int step = 30);
};

}  // namespace marovelion
