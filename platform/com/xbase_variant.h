// Automation variants <-> values of the xBase runtime.
//
// toValue: nothing and missing become NIL (an omitted argument is NIL to the runtime's code);
// integers and numbers become numbers (an integer without decimals, a number with the decimals
// of its shortest text form); texts, logicals, dates (the empty date included) and arrays map
// one to one; an object reference becomes an object value of class "OLEAUTOOBJECT" that holds
// the client handle (AutomationValueObject).
//
// toVariant: NIL becomes nothing; a number without decimals that is a whole number becomes an
// integer, any other number a number; a symbol travels as its name (text); an
// AutomationValueObject becomes its object reference; any other object value becomes nothing,
// since it has no automation members.
#pragma once

#include "platform/com/automation_client.h"
#include "platform/com/variant.h"
#include "platform/xbase/value.h"

namespace platform::com {

class AutomationValueObject : public platform::xbase::ValueObject {
public:
    explicit AutomationValueObject(AutomationClient client) : client_(std::move(client)) {}
    QString className() const override { return QStringLiteral("OLEAUTOOBJECT"); }
    const AutomationClient& client() const { return client_; }

private:
    AutomationClient client_;
};

platform::xbase::Value toValue(const Variant& variant);
Variant toVariant(const platform::xbase::Value& value);

}  // namespace platform::com
