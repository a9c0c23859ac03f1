// The base of the sub pages of the linear page (tab DARSTELL_LIN): the second and third
// polyline beside a line (wdta_sub_dop_poly.h, wdta_sub_drei_poly.h), the blocks at the start and
// end of a line (wdta_sub_ae_block.h) and the parking spaces (wdta_sub_stellplatz.h).
//
// Unlike the window's pages, a sub page binds itself to the window's table when it is built
// and stays bound for its whole life: it writes into the same record buffer as the window and
// its pages, so that one save stores what it changed, and it follows every record change by
// the table's own notification (RecordShown). The window neither knows the sub pages nor sends
// them its codes; the linear page shows the ones its line form needs. A hidden sub page keeps
// what was typed into it: the value is already in the record buffer.
#pragma once

#include "app/catalogue/catalogue_page.h"

namespace marovelion {

class LinearSubPage : public CataloguePage {
    Q_OBJECT
public:
    LinearSubPage(CataloguePageHost& host, QWidget* parent, const QString& resourceName);

    void Notify(int code) override;

protected:
    // Binds for good; the derived class runs it once its controls exist.
    void bindForGood();
    // After the table showed another record in the bound controls.
    virtual void RecordShown() {}
};

}  // namespace marovelion
