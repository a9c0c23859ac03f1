#include "app/projects/wsdta_neues_projekt_bild.h"

#include "app/core/startup/globals.h"
#include "platform/fs/path_map.h"

#include <QFileInfo>
#include <QPainter>

namespace marovelion {

WSDTA_NEUESPROJEKTBILD::WSDTA_NEUESPROJEKTBILD(QWidget* owner, int controlId)
    : MySubDataWindow(owner, QStringLiteral("wsdta_NeuesProjektBild"), controlId) {
    setLayoutSize(85, 68);
    setWindowTitle(QStringLiteral("DataWindow Caption"));
}

QPixmap WSDTA_NEUESPROJEKTBILD::Picture() {
    if (gcDBKPath.isEmpty()) return {};
    auto path = platform::fs::nativePath(gcDBKPath + QStringLiteral("ProjNeu.BMP"));
    if (!path.ok() || !QFileInfo(*path).isFile()) return {};
    return QPixmap(*path);
}

void WSDTA_NEUESPROJEKTBILD::EXPOSE(QPaintEvent* /*event*/) {
    // Read at each exposure, as the pane keeps nothing of its own: a picture laid into the
    // data directory while the wizard is open shows at the next repaint.
    const QPixmap picture = Picture();
    if (picture.isNull()) return;
    QPainter p(this);
    p.drawPixmap(rect(), picture);
}

}  // namespace marovelion
