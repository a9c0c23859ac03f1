#include "platform/mvserver/db_auto_inc.h"

#include "platform/base/system_detail.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/lock_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>
#include <cerrno>
#include <cstring>

using platform::Status;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

constexpr std::chrono::milliseconds kLockWait{30000};

QString withExtension(const QString& file) {
    const QString name = file.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    return name.contains(QLatin1Char('.')) ? file : file + QStringLiteral(".DBF");
}

platform::xbase::OpenOptions counterOptions(bool shared, bool readOnly) {
    platform::xbase::OpenOptions o;
    o.shared = shared;
    o.readOnly = readOnly;
    o.requiredOrders = {dbAutoInc::order()};
    return o;
}

// The file is created under a private name and linked into place: link() never replaces, so
// of two processes creating it at once one wins and the other finds it there.
const QString& ensured(const QString& file) {
    (void)dbAutoInc::createIfMissing(file);  // a failure shows when the table is opened
    return file;
}

Status linkInto(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || errno == EEXIST)
        return Status();
    // File systems without hard links: a rename that refuses an existing target comes close.
    if ((errno == EPERM || errno == ENOTSUP || errno == ENOSYS) && (QFile::rename(from, to) || QFile::exists(to)))
        return Status();
    const QString detail = platform::errnoDetail(errno);
    return Status::failure(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden").arg(to) + detail);
}

}  // namespace

dbAutoInc::dbAutoInc() : dbAutoInc(QStringLiteral("AUTOINC")) {}

dbAutoInc::dbAutoInc(const QString& file, bool shared, bool readOnly, const QString& driver)
    : MyServer(readOnly ? file : ensured(file), counterOptions(shared, readOnly), driver) {}

platform::xbase::Structure dbAutoInc::structure() {
    return {{QStringLiteral("COUNTER"), 'N', 10, 0}, {QStringLiteral("SEARCHKEY"), 'C', 10, 0}};
}

platform::xbase::OrderDefinition dbAutoInc::order() {
    return {QStringLiteral("AUTOINC"), QStringLiteral("UPPER(SEARCHKEY)"), {}, false, false};
}

Status dbAutoInc::createIfMissing(const QString& file) {
    platform::Result<QString> native = platform::fs::nativePath(withExtension(file.trimmed()));
    if (!native.ok()) return native.status();
    if (QFileInfo::exists(*native)) return Status();
    const QFileInfo target(*native);
    const QString stem =
        QStringLiteral("%1/.%2.%3")
            .arg(target.absolutePath(), target.completeBaseName(), QString::number(QCoreApplication::applicationPid()));
    const QString tmpDbf = stem + QStringLiteral(".dbf");
    const QString tmpCdx = stem + QStringLiteral(".cdx");
    // A name of this process's own: what a killed one of the same number left is remade.
    Status st = Table::create(tmpDbf, structure(), Table::CreateMode::Replace);
    if (st.ok()) {
        platform::xbase::OpenOptions o;
        o.shared = false;
        o.requiredOrders = {order()};
        platform::Result<std::unique_ptr<Table>> t = Table::open(tmpDbf, o);
        st = t.ok() ? (*t)->close() : t.status();
    }
    // The index first: whoever links the table then finds an index that fits it (both are empty).
    if (st.ok())
        st = linkInto(tmpCdx,
                      target.absolutePath() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".CDX"));
    if (st.ok()) st = linkInto(tmpDbf, *native);
    QFile::remove(tmpDbf);
    QFile::remove(tmpCdx);
    return st;
}

void dbAutoInc::SetFloor(const QString& key, LowestFree lowest) {
    floors_[platform::xbase::Upper(key.trimmed())] = std::move(lowest);
}

qint64 dbAutoInc::NewID(const QString& key) {
    const auto floor = floors_.find(platform::xbase::Upper(key.trimmed()));
    return NewID(key, floor == floors_.end() ? LowestFree() : floor->second);
}

qint64 dbAutoInc::NewID(const QString& key, const LowestFree& lowest) {
    if (!Used()) {
        fail(QStringLiteral("Die Zählertabelle ist nicht geöffnet."));
        return 0;
    }
    const QString wanted = platform::xbase::Upper(key.trimmed());
    if (wanted.isEmpty() || wanted.size() > 10) {
        fail(QStringLiteral("Der Zählerschlüssel \"%1\" ist leer oder länger als 10 Zeichen.").arg(key));
        return 0;
    }
    Status st = writeBuffer();
    if (!st.ok()) {
        fail(st);
        return 0;
    }
    SuspendNotification();
    struct Resume {
        dbAutoInc* s;
        ~Resume() { s->ResetNotification(); }
    } resume{this};
    if (OrderName().compare(order().name, Qt::CaseInsensitive) != 0 && !SetOrder(order().name)) return 0;

    Table& t = *table();
    const int counterPos = t.fieldPos(QStringLiteral("COUNTER"));
    const int keyPos = t.fieldPos(QStringLiteral("SEARCHKEY"));
    qint64 taken = 0;
    // One look at the row under its lock (or, without a row, under the file lock): true with
    // `taken` set, false when another holds the lock or the row changed meanwhile.
    const auto attempt = [&]() -> platform::Result<bool> {
        clearError();
        const bool found = SeekExact(Value(wanted));
        if (!found && !LastStatus().ok()) return *LastStatus().failure();  // an engine failure, not a missing row
        if (found) {
            const std::uint32_t rec = t.recNo();
            platform::Result<bool> got = t.lockRecord(rec);  // re-reads the row
            if (!got.ok()) return *got.failure();
            if (!*got) return false;
            platform::Result<Value> k = t.fieldGet(keyPos);
            platform::Result<Value> c = t.fieldGet(counterPos);
            if (!k.ok() || !c.ok() || platform::xbase::Upper(platform::xbase::RTrim(k->textValue())) != wanted) {
                (void)t.unlock(rec);  // the row changed under us: look again
                if (!k.ok() || !c.ok()) return *(!k.ok() ? k.failure() : c.failure());
                return false;
            }
            qint64 id = static_cast<qint64>(c->numberValue());
            if (lowest) {
                platform::Result<qint64> floor = lowest();
                if (!floor.ok()) {
                    // The failure of the floor is what the caller gets; the row lock is ours to let go.
                    (void)t.unlock(rec);
                    return *floor.failure();
                }
                id = std::max(id, *floor);
            }
            Status put = t.fieldPut(counterPos, Value(id + 1));
            if (put.ok()) put = t.commit();
            Status un = t.unlock(rec);
            if (put.ok()) put = un;
            if (auto f = put.failure()) return *f;
            taken = id;
            return true;
        }
        // No row yet: add it under the file lock, unless another process just did.
        platform::Result<bool> got = t.lockFile();
        if (!got.ok()) return *got.failure();
        if (!*got) return false;
        clearError();
        const bool foundNow = SeekExact(Value(wanted));
        if (foundNow || !LastStatus().ok()) {
            // What the seek found (or why it failed) is what counts; the locks are ours to let go.
            (void)t.unlockAll();
            if (!foundNow) return *LastStatus().failure();
            return false;
        }
        qint64 id = 1;
        if (lowest) {
            platform::Result<qint64> floor = lowest();
            if (!floor.ok()) {
                // The failure of the floor is what the caller gets; the locks are ours to let go.
                (void)t.unlockAll();
                return *floor.failure();
            }
            id = std::max(id, *floor);
        }
        Status added = t.append();
        if (added.ok()) added = t.fieldPut(keyPos, Value(key.trimmed()));
        if (added.ok()) added = t.fieldPut(counterPos, Value(id + 1));
        if (added.ok()) added = t.commit();
        Status un = t.unlockAll();
        if (added.ok()) added = un;
        if (auto f = added.failure()) return *f;
        taken = id;
        return true;
    };
    // Many processes draw numbers at once, each holding a row only for a moment: the first
    // pauses are short.
    const platform::xbase::LockBackOff backOff{std::chrono::microseconds(200), 50, std::chrono::microseconds(2000)};
    st = platform::xbase::waitForLock(
        attempt, kLockWait,
        [&] { return QStringLiteral("Der Zähler \"%1\" ist von einem anderen Benutzer gesperrt.").arg(wanted); },
        backOff);
    if (!st.ok()) {
        fail(st);
        return 0;
    }
    clearError();
    return taken;
}
