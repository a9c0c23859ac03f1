#include "platform/com/xbase_variant.h"

#include <cmath>
#include <limits>

namespace platform::com {

namespace xb = platform::xbase;

xb::Value toValue(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Nothing:
    case Variant::Type::Missing: return xb::Value();
    case Variant::Type::Text: return xb::Value(v.text());
    case Variant::Type::Integer: return xb::Value(v.integer());
    case Variant::Type::Number: return xb::Value(v.number());
    case Variant::Type::Logical: return xb::Value(v.logical());
    case Variant::Type::Date: return xb::Value::date(v.date());
    case Variant::Type::Array: {
        std::vector<xb::Value> items;
        for (const Variant& e : v.array()) items.push_back(toValue(e));
        return xb::Value::array(std::move(items));
    }
    case Variant::Type::Object: {
        Result<AutomationClient> client = AutomationClient::fromVariant(v);
        if (!client) return xb::Value();
        return xb::Value::object(std::make_shared<AutomationValueObject>(client.value()));
    }
    }
    return xb::Value();
}

Variant toVariant(const xb::Value& value) {
    switch (value.type()) {
    case xb::ValueType::Nil: return Variant();
    case xb::ValueType::Text:
    case xb::ValueType::Symbol: return Variant(value.textValue());
    case xb::ValueType::Number: {
        const double n = value.numberValue();
        if (value.decimals() == 0 && std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9.0e15)
            return Variant(static_cast<qint64>(n));
        return Variant(n);
    }
    case xb::ValueType::Date: return Variant(value.dateValue());
    case xb::ValueType::Logical: return Variant(value.logicalValue());
    case xb::ValueType::Array: {
        VariantList list;
        for (const xb::Value& e : value.items()) list.append(toVariant(e));
        return Variant(list);
    }
    case xb::ValueType::Object: {
        auto object = std::dynamic_pointer_cast<AutomationValueObject>(value.objectValue());
        if (!object) return Variant();
        return Variant(object->client().ref());
    }
    }
    return Variant();
}

}  // namespace platform::com
