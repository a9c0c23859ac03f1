#include "app/core/startup/counter_table.h"

#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/lock_wait.h"
#include "platform/xbase/table.h"

#include <algorithm>

namespace marovelion {

using platform::xbase::Value;

namespace {

constexpr std::chrono::milliseconds kLockWait{30000};

QString inDirectory(const QString& dataDirectory, const QString& name) {
    if (dataDirectory.isEmpty()) return name;
    return platform::fs::withTrailingBackslash(dataDirectory) + name;
}

}  // namespace

namespace {

// The highest value of the numeric field `field` over every record of the table `name` in
// `dataDirectory` (a record only marked deleted keeps its number where others carry it); 0
// when the table or the field is not there. Read without an index, so a lost CDX does not
// matter. `unreadable` words the failure: its %1 takes the file, %2 the engine's reason.
platform::Result<qint64> highestNumberIn(const QString& dataDirectory, const QString& name, const QString& field,
                                         const QString& unreadable) {
    using R = platform::Result<qint64>;
    const QString file = inDirectory(dataDirectory, name);
    if (!platform::fs::exists(file)) return qint64{0};
    platform::Result<QString> native = platform::fs::nativePath(file);
    if (auto failed = native.failure()) return *failed;
    platform::xbase::OpenOptions o;
    o.shared = true;
    o.readOnly = true;
    auto opened = platform::xbase::Table::open(*native, o);
    const auto refused = [&](const QString& reason) { return R::failure(unreadable.arg(*native, reason)); };
    if (!opened.ok()) return refused(opened.message());
    platform::xbase::Table& t = **opened;
    const int pos = t.fieldPos(field);
    if (pos == 0) return qint64{0};  // an older layout without the numbers
    platform::Status st = t.setOrder(0);
    platform::Result<std::uint32_t> count = st.ok() ? t.recCount() : platform::Result<std::uint32_t>(*st.failure());
    if (!count.ok()) return refused(count.message());
    qint64 highest = 0;
    for (std::uint32_t r = 1; r <= *count; ++r) {
        st = t.goTo(r);
        if (!st.ok()) return refused(st.message());
        platform::Result<platform::xbase::Value> v = t.fieldGet(pos);
        if (!v.ok()) return refused(v.message());
        highest = std::max(highest, static_cast<qint64>(v->numberValue()));
    }
    // The table was only read: its close has nothing to write back.
    (void)t.close();
    return highest;
}

platform::Result<qint64> nextAfter(const platform::Result<qint64>& highest) {
    if (!highest.ok()) return highest;
    return *highest > 0 ? *highest + 1 : qint64{0};
}

}  // namespace

platform::Result<qint64> lowestFreeProjectNumber(const QString& dataDirectory) {
    return nextAfter(highestNumberIn(dataDirectory, QStringLiteral("PROJEKTE.DBF"), QStringLiteral("P_NR"),
                                     QStringLiteral("Die Projektdatenbank \"%1\" kann nicht gelesen werden, daher "
                                                    "wird keine neue Projektnummer vergeben: %2")));
}

platform::Result<qint64> lowestFreeNumber(const QString& key, const QString& dataDirectory) {
    const QString wanted = platform::xbase::Upper(key.trimmed());
    if (wanted == kProjectCounterKey) return lowestFreeProjectNumber(dataDirectory);
    if (wanted == kBalanceSchemaCounterKey) {
        // The elements carry the number too: those of a schema whose row is gone must not
        // become the elements of a new one.
        const QString unreadable = QStringLiteral(
            "Die Tabelle \"%1\" der Flächenbilanzschemata kann nicht gelesen "
            "werden, daher wird keine neue Schemanummer vergeben: %2");
        const platform::Result<qint64> schemas =
            highestNumberIn(dataDirectory, QStringLiteral("FLBIL.DBF"), QStringLiteral("BIL_NR"), unreadable);
        if (!schemas.ok()) return schemas;
        const platform::Result<qint64> elements =
            highestNumberIn(dataDirectory, QStringLiteral("FLBILDEF.DBF"), QStringLiteral("BIL_NR"), unreadable);
        if (!elements.ok()) return elements;
        return nextAfter(std::max(*schemas, *elements));
    }
    if (wanted == kObjectProfileCounterKey)
        return nextAfter(highestNumberIn(dataDirectory, QStringLiteral("OBJPROF.DBF"), QStringLiteral("NR"),
                                         QStringLiteral("Die Liste der Objektprofile \"%1\" kann nicht gelesen "
                                                        "werden, daher wird keine neue Profilnummer vergeben: %2")));
    return qint64{0};
}

std::unique_ptr<dbAutoInc> OpenCounterTable(const QString& dataDirectory) {
    auto counters = std::make_unique<dbAutoInc>(inDirectory(dataDirectory, QStringLiteral("AUTOINC")), true, false,
                                                QStringLiteral("DBFCDX"));
    // A counter table that was lost or put back from an older copy must not hand out a number
    // its table already holds.
    for (const QString& key : {kProjectCounterKey, kBalanceSchemaCounterKey, kObjectProfileCounterKey})
        counters->SetFloor(key, [key, dataDirectory] { return lowestFreeNumber(key, dataDirectory); });
    return counters;
}

bool SeedProjectCounter(dbAutoInc& counters, const QString& dataDirectory) {
    if (!counters.Used()) return false;
    if (counters.SeekExact(Value(kProjectCounterKey))) return true;
    if (!platform::xbase::waitForLock([&] { return counters.FLock(); }, kLockWait,
                                      [&] { return counters.ErrorText(); }))
        return false;
    // Another workstation may have added the row since the first look.
    bool ok = counters.SeekExact(Value(kProjectCounterKey));
    if (!ok && counters.LastStatus().ok()) {
        // A lost counter table must not start again below the register's numbers. A register
        // that cannot be read seeds the first number; NewID then refuses until it can be read.
        const platform::Result<qint64> lowest = lowestFreeProjectNumber(dataDirectory);
        const qint64 first = std::max(kFirstProjectNumber, lowest.ok() ? *lowest : qint64{0});
        ok = counters.Append() && counters.FieldPut("SEARCHKEY", Value(kProjectCounterKey)) &&
             counters.FieldPut("COUNTER", Value(first)) && counters.Commit();
    }
    const bool unlocked = counters.Unlock();
    return ok && unlocked;
}

}  // namespace marovelion
