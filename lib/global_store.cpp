#include "lib/global_store.h"

#include <optional>
#include <utility>
#include <vector>

GlobalObject::~GlobalObject() = default;

namespace {

enum class Operation { Get, Set, Add, Kill, Exit };

struct Entry {
    QString key;
    QVariant value;
};

const QStringList& destroyableClasses() {
    static const QStringList classes{QStringLiteral("FONT"), QStringLiteral("BRUSH"), QStringLiteral("DRAWOBJECT"),
                                     QStringLiteral("HELPDISPLAY")};
    return classes;
}

std::optional<std::vector<Entry>>& store() {
    static std::optional<std::vector<Entry>> s;
    return s;
}

void destroyIfDestroyable(const QVariant& value) {
    if (IsInstanceInList(value, destroyableClasses())) value.value<GlobalObjectPtr>()->Destroy();
}

// Every operation of the store goes through here, as one routine over (key, value, operation).
QVariant globalOperation(const QString& key, const QVariant& value, Operation op) {
    auto& s = store();
    if (op == Operation::Exit) {
        if (s) {
            for (const Entry& e : *s) destroyIfDestroyable(e.value);
        }
        s.reset();
        return {};
    }
    if (!s) s.emplace();
    auto it = s->begin();
    for (; it != s->end(); ++it)
        if (it->key.compare(key, Qt::CaseInsensitive) == 0) break;
    if (it == s->end()) {
        if (op == Operation::Set || op == Operation::Add) {
            s->push_back({key, value});
            return value;
        }
        return {};
    }
    QVariant previous = it->value;
    if (op == Operation::Kill) {
        destroyIfDestroyable(previous);
        s->erase(it);
    } else if (op == Operation::Set || op == Operation::Add) {
        it->value = value;
    }
    return previous;
}

}  // namespace

QVariant GetGlobal(const QString& key) { return globalOperation(key, {}, Operation::Get); }
QVariant SetGlobal(const QString& key, const QVariant& value) { return globalOperation(key, value, Operation::Set); }
QVariant AddGlobal(const QString& key, const QVariant& value) { return globalOperation(key, value, Operation::Add); }
QVariant KillGlobal(const QString& key) { return globalOperation(key, {}, Operation::Kill); }
QVariant AxitGlobal() { return globalOperation({}, {}, Operation::Exit); }

QStringList GlobalKeys() {
    QStringList keys;
    if (store())
        for (const Entry& e : *store()) keys << e.key;
    return keys;
}

bool IsInstanceInList(const QVariant& object, const QStringList& classNames) {
    if (!object.canConvert<GlobalObjectPtr>() || object.typeId() != qMetaTypeId<GlobalObjectPtr>()) return false;
    const GlobalObjectPtr p = object.value<GlobalObjectPtr>();
    if (!p) return false;
    const QString name = p->ClassName();
    for (const QString& c : classNames)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}
