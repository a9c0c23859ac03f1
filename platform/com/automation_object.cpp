/*
 * Keeps a table of named members for an object and turns a call by name into a call of the
 * matching function. A call from this process enters through dispatch(), which wraps it in a
 * CallContext and passes it to internal::runCall; invoke() finds the entry, checks kind and
 * argument count, and runs the member. The context and its DeferredReply handles share one
 * PendingCall, so an answer can be finished after the member has returned. Exporting and paths are
 * left to the process-wide internal::Bus.
 */
#include "platform/com/automation_object.h"

#include "platform/com/bus_internal.h"

#include <QEventLoop>
#include <QHash>

namespace platform::com {

// --- DeferredReply ---------------------------------------------------------------------

bool DeferredReply::isFinished() const { return !d_ || d_->finished; }

// A default-made handle belongs to no call: finishing it does nothing, and isFinished() already
// answers true for it.
void DeferredReply::finish(const Result<Variant>& answer) {
    if (d_) d_->finish(answer);
}

// --- CallContext -----------------------------------------------------------------------

CallContext::CallContext(QString member, CallKind kind, VariantList args, QString sender)
    : member_(std::move(member)),
      kind_(kind),
      args_(std::move(args)),
      sender_(std::move(sender)),
      pending_(std::make_shared<internal::PendingCall>()) {}

CallContext::~CallContext() = default;

// The missing value is static because a reference is returned and must outlive this function.
// Negative indexes get it too, so a member can read an optional argument without asking argCount()
// first.
const Variant& CallContext::arg(int index) const {
    static const Variant kMissing = Variant::missing();
    if (index < 0 || index >= argCount()) return kMissing;
    return args_[index];
}

// Sends nothing; it marks the call and shares its PendingCall, which the handle keeps alive after
// this context is gone. A later setPending() would leave the handle on the old PendingCall.
DeferredReply CallContext::defer() {
    deferred_ = true;
    return DeferredReply(pending_);
}

bool CallContext::isDeferred() const { return deferred_; }

// A negative index means that the call as a whole is wrong, as when invoke() meets an unknown
// kind. Other indexes count from 0 here and from 1 in the text: index 0 reads "Argument 1".
Result<Variant> CallContext::argumentTypeError(int index, const QString& expected) {
    malformed_ = true;
    malformedError_ = CallError::ArgumentType;
    if (index < 0)
        return Result<Variant>::failure(
            QStringLiteral("Ungültiger Aufruf von „%1“ (erwartet: %2).").arg(member_, expected));
    // The names go in together in one arg() call, so a percent sign and digit inside a member name
    // are not taken for a placeholder.
    return Result<Variant>::failure(QStringLiteral("Argument %1 von „%2“ hat einen falschen Typ (%3, erwartet: %4).")
                                        .arg(index + 1)
                                        .arg(member_, Variant::typeName(arg(index).type()), expected));
}

Result<Variant> CallContext::argumentCountError() {
    malformed_ = true;
    malformedError_ = CallError::ArgumentCount;
    return Result<Variant>::failure(
        QStringLiteral("Falsche Anzahl von Argumenten für „%1“ (%2).").arg(member_, QString::number(argCount())));
}

Result<Variant> CallContext::unknownMember() {
    malformed_ = true;
    malformedError_ = CallError::UnknownMember;
    return Result<Variant>::failure(
        QStringLiteral("Das Automatisierungsobjekt kennt das Element „%1“ nicht.").arg(member_));
}

void CallContext::setPending(std::shared_ptr<internal::PendingCall> pending) { pending_ = std::move(pending); }

// --- AutomationObject ------------------------------------------------------------------

struct AutomationObject::Impl {
    // An empty function means that the entry does not offer that use; invoke() decides by which
    // functions are set.
    struct Entry {
        QString name;
        Member method;
        int minArgs = 0;
        int maxArgs = kAnyCount;
        Member getter;
        Member setter;
        int indexArgs = 0;
        bool isProperty = false;
    };
    // Entries are never removed or reordered, so the indexes in both hashes stay valid.
    QList<Entry> entries;
    QHash<QString, qsizetype> byKey;  // lower-cased name -> index
    // Every spelling a member was entered with -> index. Callers mostly spell a member as it
    // was entered, and finding it so spares lower-casing the name on every call.
    QHash<QString, qsizetype> byName;

    // Answers a blank entry for the caller to fill. The reference holds only until the next
    // enter(), because appending may move the entries. Entering "Count" and then "COUNT" gives one
    // entry, index 0, named "COUNT" and reached by both spellings.
    Entry& enter(const QString& name) {
        const QString key = name.toLower();
        if (auto it = byKey.constFind(key); it != byKey.constEnd()) {
            byName.insert(name, *it);
            Entry& e = entries[*it];
            // Clears everything, so a method entered again as a property leaves no old function or
            // limit behind.
            e = Entry{};
            e.name = name;
            return e;
        }
        // The size before the append is the new entry's index, so both hashes are filled first.
        byKey.insert(key, entries.size());
        byName.insert(name, entries.size());
        entries.append(Entry{});
        entries.last().name = name;
        return entries.last();
    }
    const Entry* find(const QString& name) const {
        if (auto it = byName.constFind(name); it != byName.constEnd()) return &entries[*it];
        auto it = byKey.constFind(name.toLower());
        return it == byKey.constEnd() ? nullptr : &entries[*it];
    }
};

AutomationObject::AutomationObject(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {}

// The subclass part is already gone here; the bus uses the pointer only as a key. For an object
// that was never exported this has no effect.
AutomationObject::~AutomationObject() { internal::Bus::instance().unexport(this); }

// Stored as a dynamic property; one that was never set reads as false, which makes off the
// default.
void AutomationObject::setReleasedByClient(bool on) { setProperty("korvalinReleasedByClient", on); }
bool AutomationObject::releasedByClient() const { return property("korvalinReleasedByClient").toBool(); }

void AutomationObject::addMethod(const QString& name, Member method, int minArgs, int maxArgs) {
    Impl::Entry& e = d_->enter(name);
    e.method = std::move(method);
    e.minArgs = minArgs;
    e.maxArgs = maxArgs;
}

void AutomationObject::addPlainMethods(std::initializer_list<PlainMethod> methods) {
    for (const PlainMethod& m : methods) {
        // The table may be a temporary, so the lambda keeps its own copy of the function.
        auto run = m.run;
        addMethod(
            QLatin1String(m.name), [run](CallContext&) -> Result<Variant> { return run(); }, 0, 0);
    }
}

void AutomationObject::addProperty(const QString& name, Member getter, Member setter, int indexArgs) {
    Impl::Entry& e = d_->enter(name);
    e.isProperty = true;
    e.getter = std::move(getter);
    e.setter = std::move(setter);
    e.indexArgs = indexArgs;
}

bool AutomationObject::hasMember(const QString& name) const { return d_->find(name) != nullptr; }

QStringList AutomationObject::memberNames() const {
    QStringList names;
    for (const Impl::Entry& e : d_->entries) names << e.name;
    return names;
}

Result<Variant> AutomationObject::invoke(CallContext& call) {
    const Impl::Entry* e = d_->find(call.member());
    if (!e) return call.unknownMember();
    const int n = call.argCount();
    // kAnyCount is -1 and must be tested first, since no count is <= -1.
    auto methodFits = [&] { return e->method && n >= e->minArgs && (e->maxArgs == kAnyCount || n <= e->maxArgs); };
    switch (call.kind()) {
    case CallKind::Method:
        // addMethod() and addProperty() leave an entry with either a method or a getter, so the
        // second test is the lenient case. A wrong count ends the call without trying anything
        // else.
        if (e->method) return methodFits() ? e->method(call) : call.argumentCountError();
        if (e->getter) return n == e->indexArgs ? e->getter(call) : call.argumentCountError();
        return call.unknownMember();
    case CallKind::Get:
        if (e->getter) return n == e->indexArgs ? e->getter(call) : call.argumentCountError();
        if (e->method) return methodFits() ? e->method(call) : call.argumentCountError();
        return call.unknownMember();
    case CallKind::Put:
        // With indexArgs 1 a put needs two arguments, the index and then the value.
        if (e->setter) return n == e->indexArgs + 1 ? e->setter(call) : call.argumentCountError();
        return call.unknownMember();
    }
    // Reached when the kind is a number outside the enum, such as 7.
    return call.argumentTypeError(-1, QStringLiteral("Aufrufart 0, 1 oder 2"));
}

Result<Variant> AutomationObject::malformedCall(CallContext& /*call*/, CallError /*error*/, const QString& message) {
    return Result<Variant>::failure(message);
}

Result<Variant> AutomationObject::dispatch(const QString& member, CallKind kind, const VariantList& args) {
    CallContext call(member, kind, args);
    std::optional<Result<Variant>> answer;
    QEventLoop* waiting = nullptr;
    // May run during runCall(), when no loop exists yet and storing the answer is enough, or later
    // from inside the loop, which it then ends.
    call.pending()->local = [&answer, &waiting](const Result<Variant>& a) {
        answer = a;
        if (waiting) waiting->quit();
    };
    internal::runCall(this, call);
    if (!answer) {
        QEventLoop loop;
        waiting = &loop;
        // Timers and posted events must run here, or a deferred answer could not arrive; user
        // input is held back until the caller continues.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        waiting = nullptr;
    }
    // An answer finished after we stopped waiting (the application is quitting) goes nowhere.
    call.pending()->local = nullptr;
    // The callback refers to variables of this function, so it is cut off before returning;
    // handles still held elsewhere now report themselves finished.
    call.pending()->finished = true;
    if (!answer) return Result<Variant>::failure(internal::unansweredText(member));
    return *answer;
}

Result<QString> AutomationObject::exportedPath() { return internal::Bus::instance().exportObject(this); }

QString AutomationObject::objectPath() const { return internal::Bus::instance().pathOf(this); }

}  // namespace platform::com
