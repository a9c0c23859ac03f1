// The preferences dialog wdlgExtras as the shell opens it, until MV_KVExtras25 supplies it:
// the "Allgemein" switches under ROOT\Extras.
#pragma once

#include "lib/my_dialog_window.h"

class QCheckBox;

namespace marovelion {

class wdlgExtras : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgExtras(QWidget* owner);
    // Writes the switches (checked 1, unchecked 0) and ends the dialog.
    void PBOK();

private:
    QCheckBox* beenden_;
    QCheckBox* groesse_;
    QCheckBox* acadEnde_;
};

}  // namespace marovelion
