#include "app/core/startup/counter_table.h"

#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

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

QString inDirectory(const QString& dataDirectory, const QString& name) {
    if (dataDirectory.isEmpty()) return name;
    QString file = dataDirectory;
    if (!file.endsWith(QLatin1Char('\\')) && !file.endsWith(QLatin1Char('/'))) file += QLatin1Char('\\');
    return file + name;
}

}  // namespace

platform::Result<qint64> lowestFreeProjectNumber(const QString& dataDirectory) {
    using R = platform::Result<qint64>;
    const QString file = inDirectory(dataDirectory, QStringLiteral("PROJEKTE.DBF"));
    if (!platform::fs::exists(file)) return qint64{0};
    platform::Result<QString> native = platform::fs::nativePath(file);
    if (auto failed = native.failure()) return *failed;
    platform::xbase::OpenOptions o;
    o.shared = true;
    o.readOnly = true;
    auto opened = platform::xbase::Table::open(*native, o);
    const auto unreadable = [&](const QString& reason) {
        return R::failure(QStringLiteral("Die Projektdatenbank \"%1\" kann nicht gelesen werden, daher wird keine "
                                         "neue Projektnummer vergeben: %2")
                              .arg(*native, reason));
    };
    if (!opened.ok()) return unreadable(opened.message());
    platform::xbase::Table& t = **opened;
    const int pos = t.fieldPos(QStringLiteral("P_NR"));
    if (pos == 0) return qint64{0};  // the older layout has no numbers
    platform::Status st = t.setOrder(0);
    platform::Result<std::uint32_t> count = st.ok() ? t.recCount() : platform::Result<std::uint32_t>(*st.failure());
    if (!count.ok()) return unreadable(count.message());
    qint64 highest = 0;
    for (std::uint32_t r = 1; r <= *count; ++r) {
        st = t.goTo(r);
        if (!st.ok()) return unreadable(st.message());
        platform::Result<platform::xbase::Value> v = t.fieldGet(pos);
        if (!v.ok()) return unreadable(v.message());
        highest = std::max(highest, static_cast<qint64>(v->numberValue()));
    }
    // The table was only read: its close has nothing to write back.
    (void)t.close();
    return highest > 0 ? highest + 1 : qint64{0};
}

std::unique_ptr<dbAutoInc> OpenCounterTable(const QString& dataDirectory) {
    return std::make_unique<dbAutoInc>(inDirectory(dataDirectory, QStringLiteral("AUTOINC")), true, false,
                                       QStringLiteral("DBFCDX"));
}

bool SeedProjectCounter(dbAutoInc& counters, const QString& dataDirectory) {
    if (!counters.Used()) return false;
    if (counters.SeekExact(Value(kProjectCounterKey))) return true;
    if (!waitFor([&] { return counters.FLock(); })) return false;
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
