#include "app/catalogue/pages/page_support.h"

#include "app/catalogue/db_obj_verw.h"

#include <QRadioButton>

namespace marovelion::pages {

void setGroupValue(platform::gui::RadioButtonGroup* group, const QVariant& value) {
    if (group->SetValue(value)) return;
    for (QRadioButton* b : group->findChildren<QRadioButton*>()) {
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(exclusive);
    }
}

QString groupText(const platform::gui::RadioButtonGroup* group) {
    const QVariant v = group->Value();
    return v.isValid() ? v.toString() : QString();
}

void setEnabledEach(std::initializer_list<QWidget*> controls, bool on) {
    for (QWidget* c : controls)
        if (c->testAttribute(Qt::WA_ForceDisabled) == on) c->setEnabled(on);
}

bool putField(CataloguePage& page, const QString& field, const platform::xbase::Value& value) {
    dbObjVerw* table = page.BoundTable();
    if (!table || table->FieldPos(field) == 0) return false;
    if (table->FieldPut(field, value)) return true;
    page.RefusedPut(page.RefusalAsShown(table->ErrorText(), field));
    return false;
}

}  // namespace marovelion::pages
