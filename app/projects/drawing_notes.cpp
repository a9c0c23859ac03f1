#include "app/projects/drawing_notes.h"

#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/lock_wait.h"

namespace marovelion {

using platform::Result;
using platform::Status;
using platform::xbase::Value;

namespace {

// A lock another workstation holds is asked for again for about a second before giving up.
constexpr std::chrono::milliseconds kLockWait{1000};

QString registerFailure(const MyServer& r) {
    return QStringLiteral("Das Zeichnungsverzeichnis kann nicht geändert werden: %1").arg(r.ErrorText());
}

}  // namespace

DrawingNotes::DrawingNotes(MyServer& drawingRegister) : register_(drawingRegister) {}

int DrawingNotes::nameWidth() const {
    const auto fields = register_.DbStruct();
    const int at = platform::xbase::findField(fields, QStringLiteral("Z_NAME"));
    return at < 0 ? 100 : fields[size_t(at)].length;
}

QString DrawingNotes::scopeTop(double projectNumber, const QString& drawingName) const {
    QString name = platform::xbase::Upper(drawingName.trimmed());
    name = name.left(nameWidth()).leftJustified(nameWidth(), QLatin1Char(' '));
    return platform::xbase::Str(Value::number(projectNumber, 0), 8, 0) + name;
}

QString DrawingNotes::scopeBottom(double projectNumber, const QString& drawingName) const {
    return scopeTop(projectNumber, drawingName) + QChar(0xFF);
}

QString DrawingNotes::emptyScope() { return QString(18, QLatin1Char('X')); }

void DrawingNotes::setScope(const QString& top, const QString& bottom) {
    scope_ = std::pair{top, bottom};
    // A scope the register refuses shows as an empty list; what it held is untouched.
    (void)register_.SetScope(Value::text(top), Value::text(bottom));
}

QString DrawingNotes::key(double projectNumber, const QString& drawingName, const QDate& date) const {
    return scopeTop(projectNumber, drawingName) +
           (date.isValid() ? platform::xbase::DToS(date) : QString(8, QLatin1Char(' ')));
}

Status DrawingNotes::lockTable() {
    return platform::xbase::waitForLock([&] { return register_.FLock(); }, kLockWait,
                                        [&] { return registerFailure(register_); });
}

Status DrawingNotes::lockRecord(std::uint32_t record) {
    return platform::xbase::waitForLock([&] { return register_.RLock(record); }, kLockWait,
                                        [&] { return registerFailure(register_); });
}

Result<QStringList> DrawingNotes::registerFiles(double projectNumber, const QList<MyDirEntry>& files) {
    if (files.isEmpty()) return QStringList();
    if (!register_.Used()) return Result<QStringList>::failure(registerFailure(register_));
    // Every drawing of the project is looked for, whatever drawing the scope admits now.
    register_.ClearScope();
    if (Status locked = lockTable(); !locked) return *locked.failure();
    Status result;
    QStringList skipped;
    enum class Outcome { Saved, Refused, Failed };
    auto appendRecord = [&](const MyDirEntry& file, const QDate& date) -> Outcome {
        if (!register_.Append()) return Outcome::Failed;
        const bool put = register_.FieldPut(QStringLiteral("P_NR"), Value::number(projectNumber, 0)) &&
                         register_.FieldPut(QStringLiteral("Z_NAME"), Value::text(file.name)) &&
                         register_.FieldPut(QStringLiteral("D_BEARB"), Value::date(date)) &&
                         register_.FieldPut(QStringLiteral("T_BEARB"), Value::text(file.time));
        if (!put) {
            // A name the register cannot hold whole: no row is left for it, the next file goes on.
            skipped << QStringLiteral("%1: %2").arg(file.name, register_.ErrorText());
            (void)register_.Refresh();
            return Outcome::Refused;
        }
        return register_.SaveRecord() ? Outcome::Saved : Outcome::Failed;
    };
    for (const MyDirEntry& file : files) {
        for (const QDate& date : {file.date, QDate()}) {
            if (register_.Seek(Value::text(key(projectNumber, file.name, date)))) continue;
            const Outcome done = appendRecord(file, date);
            if (done == Outcome::Refused) break;
            if (done == Outcome::Failed) {
                result = Status::failure(registerFailure(register_));
                break;
            }
        }
        if (!result) break;
    }
    // The result above is what counts: the locks are ours to let go, and the scope only narrows the list again.
    (void)register_.Unlock();
    if (scope_) (void)register_.SetScope(Value::text(scope_->first), Value::text(scope_->second));
    if (auto failed = result.failure()) return *failed;
    return skipped;
}

DrawingNotes::History DrawingNotes::history(double projectNumber, const QString& drawingName) {
    History h;
    setScope(scopeTop(projectNumber, drawingName), scopeBottom(projectNumber, drawingName));
    const QString wanted = platform::xbase::Upper(drawingName.trimmed());
    for (RecordWalk walk(register_, RecordWalk::FromTop); walk.more(); walk.next()) {
        if (register_.FieldGet(QStringLiteral("P_NR")).numberValue() != projectNumber) continue;
        if (platform::xbase::Upper(register_.FieldGetTrim(QStringLiteral("Z_NAME"))) != wanted) continue;
        const QDate date = register_.FieldGet(QStringLiteral("D_BEARB")).dateValue();
        if (!date.isValid()) {
            h.generalNote = register_.RecNo();
            continue;
        }
        h.dated.push_back(
            {date, register_.RecNo(), !register_.FieldGetTrim(QStringLiteral("ZINFO")).trimmed().isEmpty()});
    }
    return h;
}

Result<QString> DrawingNotes::note(std::uint32_t record) {
    if (!register_.GoTo(record) || register_.EoF()) return Result<QString>::failure(registerFailure(register_));
    return register_.FieldGet(QStringLiteral("ZINFO")).textValue();
}

Status DrawingNotes::saveNote(std::uint32_t record, const QString& readBefore, const QString& edited) {
    if (!register_.Used()) return Status::failure(registerFailure(register_));
    (void)register_.Refresh();  // what a bound edit left in the buffer is written below, not by moving
    if (!register_.GoTo(record) || register_.EoF()) return Status::failure(registerFailure(register_));
    if (Status locked = lockRecord(record); !locked) return locked;
    // The lock read the record again: a note saved meanwhile at another workstation is in it.
    const QString stored = register_.FieldGet(QStringLiteral("ZINFO")).textValue();
    QString text = edited;
    if (stored != readBefore && stored != edited && !stored.trimmed().isEmpty())
        text = stored + QStringLiteral("\r\n") + edited;
    const bool saved = register_.FieldPut(QStringLiteral("ZINFO"), Value::text(text)) && register_.SaveRecord();
    // The save's result below is what counts: the lock is ours to let go.
    (void)register_.Unlock(record);
    return saved ? Status() : Status::failure(registerFailure(register_));
}

}  // namespace marovelion
