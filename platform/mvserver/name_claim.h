// NameClaim: a name or code that identifies one row of a table, checked and stored in one step.
//
// A name is compared as the table stores it: cut to its field, trailing blanks dropped (leading
// ones kept unless the table's rule drops them as well), through the engine's Upper (which keeps
// "ß"), the whole name and never a prefix. Rows marked deleted do not hold a name.
//
// claimName() takes the table's file lock, which every process honours, looks whether another
// visible row holds the name and only when none does runs the caller's store (the append or
// rename with its commit), then lets the lock go. A second workstation claiming the same name
// at the same moment waits for the lock and then finds the first one's row. The lock is waited
// for a while (another workstation holds it only while it claims; a record lock of another
// workstation on a row of the table delays it as well); still held, the claim is refused with a
// failure of kind HeldElsewhere and the caller's text. A name that is held: kind Refused with
// the caller's text, `taken` set. A store that fails: its own failure; whatever it left pending
// in the buffer is dropped. The store runs under the lock and must not ask the user anything:
// a box's loop would keep every other workstation waiting.
//
// Rows of the name that cannot be read to their end (a skip that fails: a damaged tag) do not
// show it free: the look counts it as held, and the claim refuses with kind Damaged, the
// table's reason in its text, `taken` not set, nothing stored.
//
// nameHeld() is the check alone, for the look a dialog makes before the user goes on and for a
// caller that holds the lock itself. Both move the table's pointer; the controlling order is
// put back.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <chrono>
#include <functional>

class MyServer;

namespace platform::mvserver {

struct NameRule {
    QString field;                   // the field that holds the name
    QString order;                   // a tag over Upper(field) that finds it; empty: every row is read
    bool leadingBlanksCount = true;  // false: " Plan" and "Plan" are one name
};

// The form in which `rule` compares `name` in `table`: cut to the field, blanks dropped as the
// rule says, through Upper. Empty for a blank name.
QString nameKey(const MyServer& table, const NameRule& rule, const QString& name);

// Whether a visible row of `table` other than the ones `isOwn` accepts (none when empty) holds
// `name`. A blank name is held by nobody.
bool nameHeld(MyServer& table, const NameRule& rule, const QString& name,
              const std::function<bool(MyServer&)>& isOwn = {});

struct NameClaimTexts {
    QString taken;  // the name is held by another row
    QString busy;   // the table's lock stayed held by another workstation
};

inline constexpr std::chrono::milliseconds kNameClaimLockWait{30000};

platform::Status claimName(MyServer& table, const NameRule& rule, const QString& name,
                           const std::function<bool(MyServer&)>& isOwn, const std::function<platform::Status()>& store,
                           const NameClaimTexts& texts, bool* taken = nullptr,
                           std::chrono::milliseconds lockWait = kNameClaimLockWait);

}  // namespace platform::mvserver
