#include "app/catalogue/pages/linear_sub_page.h"

#include "app/catalogue/db_obj_verw.h"

#include "platform/gui/data_server.h"

namespace marovelion {

namespace {

bool recordMoved(int code) {
    using namespace platform::gui;
    switch (code) {
    case NOTIFYRECORDCHANGE:
    case NOTIFYGOTOP:
    case NOTIFYGOBOTTOM:
    case NOTIFYAPPEND:
    case NOTIFYDELETE:
    case NOTIFYFILECHANGE: return true;
    default: return false;
    }
}

}  // namespace

LinearSubPage::LinearSubPage(CataloguePageHost& host, QWidget* parent, const QString& resourceName)
    : CataloguePage(host, parent, resourceName) {}

void LinearSubPage::bindForGood() {
    ConnectFieldEdits();
    Link(Host().TableSource());
    if (BoundTable()) RecordShown();
}

void LinearSubPage::Notify(int code) {
    CataloguePage::Notify(code);
    if (recordMoved(code) && BoundTable()) RecordShown();
}

}  // namespace marovelion
