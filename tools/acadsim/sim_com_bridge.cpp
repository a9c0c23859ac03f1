#include "tools/acadsim/sim_com_bridge.h"

namespace acadsim {

using platform::com::AutomationObject;
using platform::com::CallContext;
using platform::com::Variant;

namespace {

class BridgedObject : public AutomationObject {
public:
    BridgedObject(ComBridge* bridge, SimApplication* app, SimObject* model)
        : bridge_(bridge), app_(app), model_(model) {}

    platform::Result<Variant> invoke(CallContext& call) override {
        QVariantList args;
        for (const Variant& a : call.args()) args << bridge_->toModel(a);
        CallKind kind = CallKind::Method;
        if (call.kind() == platform::com::CallKind::Get) kind = CallKind::PropertyGet;
        if (call.kind() == platform::com::CallKind::Put) kind = CallKind::PropertyPut;
        SimAnswer answer = app_->call(model_, call.member(), kind, args);
        // Clients call methods as properties and back, as COM clients do.
        if (!answer.ok && kind == CallKind::Method && args.isEmpty() && answer.unknownMember)
            answer = app_->call(model_, call.member(), CallKind::PropertyGet, args);
        if (!answer.ok)
            return platform::Result<Variant>::failure(answer.source + QStringLiteral(": ") + answer.description);
        return bridge_->toAutomation(answer.value);
    }

private:
    ComBridge* bridge_;
    SimApplication* app_;
    SimObject* model_;
};

}  // namespace

ComBridge::ComBridge(SimApplication* app) : app_(app) {}
ComBridge::~ComBridge() = default;

AutomationObject* ComBridge::objectFor(SimObject* object) {
    if (!object) return nullptr;
    auto it = objects_.find(object);
    if (it != objects_.end()) return it.value();
    owned_.push_back(std::make_unique<BridgedObject>(this, app_, object));
    AutomationObject* o = owned_.back().get();
    objects_.insert(object, o);
    models_.insert(o, object);
    return o;
}

QVariant ComBridge::toModel(const Variant& value) const {
    switch (value.type()) {
    case Variant::Type::Nothing:
    case Variant::Type::Missing: return {};
    case Variant::Type::Text: return value.text();
    case Variant::Type::Integer: return value.integer();
    case Variant::Type::Number: return value.number();
    case Variant::Type::Logical: return value.logical();
    case Variant::Type::Date: return value.date();
    case Variant::Type::Array: {
        QVariantList list;
        for (const Variant& v : value.array()) list << toModel(v);
        return list;
    }
    case Variant::Type::Object: {
        AutomationObject* local = value.object().local();
        return objectValue(local ? models_.value(local) : nullptr);
    }
    }
    return {};
}

Variant ComBridge::toAutomation(const QVariant& value) {
    if (!value.isValid()) return Variant();
    if (value.metaType() == QMetaType::fromType<SimObjectRef>()) return Variant(objectFor(objectOf(value)));
    switch (value.metaType().id()) {
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return Variant(value.toLongLong());
    case QMetaType::Double: return Variant(value.toDouble());
    case QMetaType::QDate: return Variant(value.toDate());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        platform::com::VariantList list;
        for (const QVariant& v : value.toList()) list << toAutomation(v);
        return Variant(list);
    }
    default: return Variant(value.toString());
    }
}

}  // namespace acadsim
