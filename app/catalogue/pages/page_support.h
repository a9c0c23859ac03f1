// Small helpers the representation pages share: radio groups that show "no choice" for a
// value none of their buttons carries, switching single controls, and writing a record field
// through the bound table.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "platform/gui/value_controls.h"
#include "platform/xbase/value.h"

#include <QVariant>

namespace marovelion::pages {

// Checks the button of that value; when none carries it, no button stays checked.
void setGroupValue(platform::gui::RadioButtonGroup* group, const QVariant& value);
// The group's value as text; empty when no button is checked.
QString groupText(const platform::gui::RadioButtonGroup* group);

// Enables or disables each control whose own state differs.
void setEnabledEach(std::initializer_list<QWidget*> controls, bool on);

// Writes a field of the page's bound table; FALSE when the page is not bound to an open table
// holding that field, or when the table refuses the value (which the page then tells, see
// CataloguePage::RefusedPut).
bool putField(CataloguePage& page, const QString& field, const platform::xbase::Value& value);

// "1" for yes, "0" for no.
inline QString yesNo(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace marovelion::pages
