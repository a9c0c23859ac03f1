// The simulator's automation objects as plain C++ objects.
//
// Every object of the simulated CAD program answers one generic call, as the automation
// layer delivers it: a member name (case-insensitive), a kind (method, property get,
// property put) and a list of argument values. Values are QVariant: text, number, bool,
// a QVariantList for arrays, an invalid QVariant for "no value", and a SimObject pointer
// (SimObjectRef) for another automation object. A call that fails answers an error with the
// component that raised it ("AutoCAD.Application") and a description, as the CAD program
// reports errors through automation.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace acadsim {

enum class CallKind { Method, PropertyGet, PropertyPut };

class SimObject;

// The answer of one call.
struct SimAnswer {
    bool ok = true;
    QVariant value;              // invalid: no value
    QString source;              // component that raised the error
    QString description;         // the error's message
    bool unknownMember = false;  // the object has no member of that name (of that kind)

    static SimAnswer value_(QVariant v) {
        SimAnswer a;
        a.value = std::move(v);
        return a;
    }
    static SimAnswer none() { return {}; }
    static SimAnswer error(QString description, QString source = QStringLiteral("AutoCAD.Application")) {
        SimAnswer a;
        a.ok = false;
        a.source = std::move(source);
        a.description = std::move(description);
        return a;
    }
};

// A reference to another object, carried inside a QVariant.
struct SimObjectRef {
    SimObject* object = nullptr;
};

QVariant objectValue(SimObject* object);
// The object a value refers to, or nullptr.
SimObject* objectOf(const QVariant& value);

class SimObject {
public:
    virtual ~SimObject() = default;
    // The automation class name ("IAcadApplication" style names are not needed; the
    // simulator's log uses these short names: "Application", "Document" ...).
    virtual QString className() const = 0;
    // One generic call. Member names compare without regard to case.
    virtual SimAnswer invoke(const QString& member, CallKind kind, const QVariantList& args) = 0;
};

class SimApplication;

// An object of the model that answers on behalf of one application (its collections and
// preference groups); the application outlives it.
class SimApplicationPart : public SimObject {
public:
    explicit SimApplicationPart(SimApplication* app) : app_(app) {}

protected:
    SimApplication* app_;
};

// Helpers for implementations.
bool isMember(const QString& member, const char* name);
SimAnswer unknownMember(const SimObject& object, const QString& member);
// Argument i as text; false when it is missing.
bool textArg(const QVariantList& args, int i, QString* out);

}  // namespace acadsim

Q_DECLARE_METATYPE(acadsim::SimObjectRef)
