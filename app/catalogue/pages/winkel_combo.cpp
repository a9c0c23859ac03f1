#include "app/catalogue/pages/winkel_combo.h"

namespace marovelion {

WINKELCOMBO::WINKELCOMBO(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    FILLWINKEL();
    setCurrentIndex(0);
}

void WINKELCOMBO::FILLWINKEL(int step) {
    if (step <= 0 || step > 360) step = 30;
    const QString text = currentText();
    const QSignalBlocker quiet(this);
    clear();
    for (int i = 1; i <= 360 / step; ++i) addItem(QStringLiteral("%1").arg(step * (i - 1), 3));
    setEditText(text);
}

}  // namespace marovelion
