// WDTAFLBIL and WEXPLOBJTOP as the project window calls them.
#include "app/balances/balances.h"
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/wexplobjtop.h"

namespace marovelion {

QWidget* WDTAFLBIL(QWidget* owner, const QString& flTablePath, bool onTop) {
    auto* window = new wdtaFlBil(owner, flTablePath, onTop);
    if (window->Closed()) {
        delete window;
        return nullptr;
    }
    return window;
}

QWidget* WEXPLOBJTOP(QWidget* owner, const QString& directory, const QString& drawingName) {
    return new class WEXPLOBJTOP(owner, directory, drawingName);
}

}  // namespace marovelion
