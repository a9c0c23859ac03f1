#include "app/core/startup/counter_table.h"

#include "platform/xbase/functions.h"

#include <QDeadlineTimer>
#include <QThread>

namespace marovelion {

using platform::xbase::Value;

namespace {

constexpr int kLockWaitMs = 30000;

template <class TryLock>
bool waitFor(const TryLock& tryLock) {
    QDeadlineTimer deadline(kLockWaitMs);
    for (int attempt = 0;; ++attempt) {
        if (tryLock()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(attempt < 20 ? 1 : 20);
    }
}

}  // namespace

std::unique_ptr<dbAutoInc> OpenCounterTable(const QString& dataDirectory) {
    QString file = QStringLiteral("AUTOINC");
    if (!dataDirectory.isEmpty()) {
        file = dataDirectory;
        if (!file.endsWith(QLatin1Char('\\')) && !file.endsWith(QLatin1Char('/'))) file += QLatin1Char('\\');
        file += QStringLiteral("AUTOINC");
    }
    return std::make_unique<dbAutoInc>(file, true, false, QStringLiteral("DBFCDX"));
}

bool SeedProjectCounter(dbAutoInc& counters) {
    if (!counters.Used()) return false;
    if (counters.SeekExact(Value(kProjectCounterKey))) return true;
    if (!waitFor([&] { return counters.FLock(); })) return false;
    // Another workstation may have added the row since the first look.
    bool ok = counters.SeekExact(Value(kProjectCounterKey));
    if (!ok && counters.LastStatus().ok()) {
        ok = counters.Append() && counters.FieldPut("SEARCHKEY", Value(kProjectCounterKey)) &&
             counters.FieldPut("COUNTER", Value(kFirstProjectNumber)) && counters.Commit();
    }
    const bool unlocked = counters.Unlock();
    return ok && unlocked;
}

bool SetCounter(dbAutoInc& counters, const QString& key, qint64 next) {
    if (!counters.Used() || !counters.SeekExact(Value(platform::xbase::Upper(key.trimmed()))))
        return false;
    const std::uint32_t rec = counters.RecNo();
    if (!waitFor([&] { return counters.RLock(rec); })) return false;
    return counters.FieldPut("COUNTER", Value(next)) && counters.SaveRecord();
}

}  // namespace marovelion
