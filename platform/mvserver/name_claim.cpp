#include "platform/mvserver/name_claim.h"

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/lock_wait.h"
#include "platform/xbase/seek_key.h"

namespace platform::mvserver {

namespace {

int fieldWidth(const MyServer& table, const QString& field) {
    const int pos = table.FieldPos(field);
    return pos > 0 ? table.DbStruct()[std::size_t(pos - 1)].length : 0;
}

QString keyOf(const NameRule& rule, int width, const QString& name) {
    QString stored = width > 0 ? name.left(width) : name;
    stored = platform::xbase::RTrim(stored);
    if (!rule.leadingBlanksCount) stored = platform::xbase::AllTrim(stored);
    if (stored.trimmed().isEmpty()) return {};
    return platform::xbase::SeekKey(stored);
}

// Puts the caller's order back however the look ends.
class KeepOrder {
public:
    explicit KeepOrder(MyServer& table) : table_(table), order_(table.OrderName()) {}
    ~KeepOrder() {
        if (table_.OrderName().compare(order_, Qt::CaseInsensitive) == 0) return;
        // The order was the caller's a moment ago; it cannot have gone meanwhile.
        if (order_.isEmpty())
            (void)table_.SetOrder(0);
        else
            (void)table_.SetOrder(order_);
    }

private:
    MyServer& table_;
    QString order_;
};

}  // namespace

QString nameKey(const MyServer& table, const NameRule& rule, const QString& name) {
    return keyOf(rule, fieldWidth(table, rule.field), name);
}

namespace {

enum class Look { Free, Held, Unread };

// A walk that stops before the name's last row (a failed skip: a damaged tag) has not shown the
// name free: the row behind the break may hold it.
Look lookForName(MyServer& table, const NameRule& rule, const QString& name,
                 const std::function<bool(MyServer&)>& isOwn) {
    const int width = fieldWidth(table, rule.field);
    const QString key = keyOf(rule, width, name);
    if (key.isEmpty() || !table.Used()) return Look::Free;
    const auto holds = [&] {
        return !table.Deleted() && keyOf(rule, width, table.FieldGet(rule.field).textValue()) == key &&
               !(isOwn && isOwn(table));
    };
    KeepOrder keep(table);
    if (!rule.order.isEmpty() && table.SetOrder(rule.order)) {
        // The rows of one name follow each other in its order.
        if (!table.SeekExact(platform::xbase::Value(key))) return Look::Free;
        RecordWalk walk(table);
        for (; walk.more(); walk.next()) {
            if (keyOf(rule, width, table.FieldGet(rule.field).textValue()) != key) return Look::Free;
            if (holds()) return Look::Held;
        }
        return walk.cutShort() ? Look::Unread : Look::Free;
    }
    RecordWalk walk(table, RecordWalk::FromTop);
    for (; walk.more(); walk.next())
        if (holds()) return Look::Held;
    return walk.cutShort() ? Look::Unread : Look::Free;
}

}  // namespace

bool nameHeld(MyServer& table, const NameRule& rule, const QString& name, const std::function<bool(MyServer&)>& isOwn) {
    return lookForName(table, rule, name, isOwn) != Look::Free;
}

platform::Status claimName(MyServer& table, const NameRule& rule, const QString& name,
                           const std::function<bool(MyServer&)>& isOwn, const std::function<platform::Status()>& store,
                           const NameClaimTexts& texts, bool* taken, std::chrono::milliseconds lockWait) {
    if (taken) *taken = false;
    if (!table.Used()) return platform::Status::failure(table.ErrorText());
    if (const platform::Status locked =
            platform::xbase::waitForLock([&] { return table.FLock(); }, lockWait, texts.busy);
        !locked.ok())
        return platform::Status::failure(platform::ErrorKind::HeldElsewhere, locked.message());
    platform::Status result;
    const Look look = lookForName(table, rule, name, isOwn);
    if (look == Look::Held) {
        if (taken) *taken = true;
        result = platform::Status::failure(platform::ErrorKind::Refused, texts.taken);
    } else if (look == Look::Unread) {
        QString why =
            QStringLiteral("Die Tabelle kann nicht bis zu ihrem Ende gelesen werden; \"%1\" wird nicht gespeichert.")
                .arg(name.trimmed());
        if (const QString detail = table.ErrorText(); !detail.isEmpty()) why += QStringLiteral(" (") + detail + u')';
        result = platform::Status::failure(platform::ErrorKind::Damaged, why);
    } else {
        result = store();
        // Nothing the failed store left behind is written by the unlock below.
        if (!result.ok()) (void)table.Refresh();
    }
    // The claim's result is what counts: the lock is ours to let go, and it goes with the
    // table's close in any case.
    (void)table.Unlock();
    return result;
}

}  // namespace platform::mvserver
