// The server side of late binding: an object that answers calls by member name.
//
// Every AutomationObject answers one generic call: a member name (compared without regard to
// letter case), a kind (method, property get, property put) and a list of Variant arguments;
// it answers one Variant or an error. Members are entered into the object's member table
// (addMethod, addProperty), or a subclass answers any name itself by overriding invoke().
//
// Calls arrive on the thread that owns the object (the GUI thread) from its event loop, one
// at a time; a member that opens a modal window simply runs its nested event loop, and the
// caller gets its answer when the member returns. A member may also answer later: it calls
// CallContext::defer() and finishes the DeferredReply whenever it likes (the event loop goes
// on meanwhile, so further calls are served).
//
// The kinds are lenient where COM clients are: a method call on a property name reads the
// property, and a property get of a method that takes no arguments calls it. A put passes the
// new value as its last argument, after the index arguments of an indexed property.
//
// A malformed call (unknown member, wrong number of arguments, an argument of the wrong
// type) goes to malformedCall(); by default the caller gets a D-Bus error (the client API
// turns it into a failed Result with a German text). An object that must answer every call
// with a value overrides malformedCall() and answers Variant() (nothing) after logging.
//
// An object is exported on the session bus on first need: when it is registered as a class
// object (see local_server.h) or handed out as an object reference in an answer. Its path
// then stays valid until the object is deleted. Deleting it unexports it.
#pragma once

#include "platform/base/result.h"
#include "platform/com/variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

namespace platform::com {

// The kind of a call, as it travels in Invoke's "kind" argument.
enum class CallKind : int { Method = 0, Get = 1, Put = 2 };

// Why a call was malformed.
enum class CallError { UnknownMember, ArgumentCount, ArgumentType };

namespace internal {
struct PendingCall;
}

// The handle of an answer given later (see CallContext::defer). Copyable; the first finish()
// sends the answer, later ones are ignored. Finishing after the caller went away is harmless.
class DeferredReply {
public:
    DeferredReply() = default;
    bool isValid() const { return d_ != nullptr; }
    bool isFinished() const;
    void finish(const Result<Variant>& answer);

private:
    friend class CallContext;
    explicit DeferredReply(std::shared_ptr<internal::PendingCall> d) : d_(std::move(d)) {}
    std::shared_ptr<internal::PendingCall> d_;
};

// One call as a member sees it.
class CallContext {
public:
    CallContext(QString member, CallKind kind, VariantList args, QString sender = {});
    ~CallContext();
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    const QString& member() const { return member_; }
    CallKind kind() const { return kind_; }
    const VariantList& args() const { return args_; }
    int argCount() const { return static_cast<int>(args_.size()); }
    // The argument at index; missing beyond the end.
    const Variant& arg(int index) const;
    // The bus name of the calling connection; empty for a call from this process.
    const QString& sender() const { return sender_; }

    // Answer later: the member's return value is then ignored and the caller waits until the
    // returned handle is finished.
    DeferredReply defer();
    bool isDeferred() const;

    // Helpers that report a malformed call; the member returns what they answer.
    Result<Variant> argumentTypeError(int index, const QString& expected);
    Result<Variant> argumentCountError();
    Result<Variant> unknownMember();
    // Set by the helpers above.
    bool isMalformed() const { return malformed_; }
    CallError malformedError() const { return malformedError_; }

    // Used by the transport.
    void setPending(std::shared_ptr<internal::PendingCall> pending);
    std::shared_ptr<internal::PendingCall> pending() const { return pending_; }

private:
    QString member_;
    CallKind kind_;
    VariantList args_;
    QString sender_;
    std::shared_ptr<internal::PendingCall> pending_;
    bool deferred_ = false;
    bool malformed_ = false;
    CallError malformedError_ = CallError::UnknownMember;
};

class AutomationObject : public QObject {
    Q_OBJECT
public:
    using Member = std::function<Result<Variant>(CallContext&)>;
    static constexpr int kAnyCount = -1;

    explicit AutomationObject(QObject* parent = nullptr);
    ~AutomationObject() override;

    // A method taking minArgs..maxArgs arguments (maxArgs kAnyCount: no upper limit). Entering
    // a name again replaces the member.
    void addMethod(const QString& name, Member method, int minArgs = 0, int maxArgs = kAnyCount);
    // Methods without arguments whose answer cannot fail, entered by name from a table.
    struct PlainMethod {
        const char* name;
        std::function<Variant()> run;
    };
    void addPlainMethods(std::initializer_list<PlainMethod> methods);
    // A property; the getter takes indexArgs arguments, the setter indexArgs + 1 (the value
    // last). An empty setter makes it read-only: a put is an unknown member.
    void addProperty(const QString& name, Member getter, Member setter = {}, int indexArgs = 0);
    bool hasMember(const QString& name) const;
    // Member names as entered, in the order entered.
    QStringList memberNames() const;

    // Answers one call. The default looks the member table up, checks the number of arguments
    // and calls the member; a subclass that answers names of its own overrides it (and may
    // call the base for the rest).
    virtual Result<Variant> invoke(CallContext& call);

    // What a malformed call answers; see the header comment. The default returns the failure.
    virtual Result<Variant> malformedCall(CallContext& call, CallError error, const QString& message);

    // Runs a call in this process as the bus would: invoke(), malformed calls routed through
    // malformedCall(). For a deferred answer it waits in a local event loop.
    Result<Variant> dispatch(const QString& member, CallKind kind, const VariantList& args);

    // The object path on the session bus, exporting the object first when needed; fails when
    // there is no session bus.
    Result<QString> exportedPath();
    // The path when exported, else empty.
    QString objectPath() const;

    // An object that lives for its clients over the bus: once handed to a client in an
    // answer, it is deleted (later, from the event loop) when every client that got it has let
    // go, by calling Release on the object's own path or by leaving the bus. Off by default:
    // other objects live as long as their owner keeps them.
    void setReleasedByClient(bool on);
    bool releasedByClient() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform::com
