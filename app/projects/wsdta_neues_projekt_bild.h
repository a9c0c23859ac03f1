// WSDTA_NEUESPROJEKTBILD: the picture pane of the new-project wizard, a child data window on the
// empty form "wsdta_NeuesProjektBild" (85 x 68 dialog units) that the wizard creates on its
// control id 100. Each time it is exposed it draws ProjNeu.BMP of the data directory stretched
// over its whole area; without that file it stays empty. No message either way.
#pragma once

#include "lib/my_data_window.h"

#include <QPixmap>

namespace marovelion {

class WSDTA_NEUESPROJEKTBILD : public MySubDataWindow {
    Q_OBJECT
public:
    WSDTA_NEUESPROJEKTBILD(QWidget* owner, int controlId = 100);

    // Draws the picture over the pane; called whenever the pane needs painting.
    void EXPOSE(QPaintEvent* event);
    // The picture as EXPOSE finds it now: ProjNeu.BMP of the data directory, or none.
    static QPixmap Picture();

protected:
    void paintEvent(QPaintEvent* event) override { EXPOSE(event); }
};

}  // namespace marovelion
