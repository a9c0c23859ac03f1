// The register's check at start (checkProjectRegister and the other CHK members) and the
// conversion of a register of the older layout it runs, apart from the table class
// (project_table.h).
#include "app/projects/project_table.h"

#include "app/core/common/program_log.h"
#include "app/projects/drawing_designation_tables.h"
#include "platform/base/system_detail.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_swap.h"

#include <QFile>

#include <algorithm>

namespace marovelion {

namespace {

using platform::Status;
using platform::xbase::OpenOptions;
using platform::xbase::Value;

const QString kDbf = QStringLiteral("PROJEKTE.DBF");
const QString kFpt = QStringLiteral("PROJEKTE.FPT");
const QString kDbt = QStringLiteral("PROJEKTE.DBT");
const QString kCdx = QStringLiteral("PROJEKTE.CDX");
const QString kOldDbf = QStringLiteral("x_PROJEKTE.DBF");
const QString kOldDbt = QStringLiteral("x_PROJEKTE.DBT");

// The value of `from` for a field of the new layout, never cut: nil when the field cannot take
// it as it is (a text longer than the field, a number it cannot show, another type), with the
// reason in `why`. A blank value is carried as nothing.
Value fitted(const Value& from, const platform::xbase::FieldDef& to, QString* why) {
    if (from.isNil() || (from.isText() && from.textValue().trimmed().isEmpty())) return {};
    const bool textTarget = to.type == 'C' || to.type == 'M';
    const bool sameKind = (textTarget && from.isText()) || (to.type == 'N' && from.isNumber()) ||
                          (to.type == 'D' && from.isDate()) || (to.type == 'L' && from.isLogical());
    if (!sameKind) {
        *why = QStringLiteral("Der Wert \"%1\" passt nicht zum Feld %2 (Typ %3).")
                   .arg(from.toDisplayText().trimmed(), to.name, QString(QChar::fromLatin1(to.type)));
        return {};
    }
    if (const Status fits = platform::xbase::valueFits(to, from); !fits.ok()) {
        *why = fits.message();
        return {};
    }
    return from;
}

// The version byte of a DBF file; -1 when it cannot be read.
int versionByte(const QString& windowsPath) {
    auto path = platform::fs::nativePath(windowsPath);
    if (!path.ok()) return -1;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32) return -1;
    char c = 0;
    return f.getChar(&c) ? static_cast<unsigned char>(c) : -1;
}

// Whether the file begins like a dBASE or FoxPro table (with or without memo); anything else
// is no register the check may rename away.
bool looksLikeTable(const QString& windowsPath) {
    const int v = versionByte(windowsPath);
    return v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5 || v == 0x30 || v == 0x31;
}

// The engine opens a table with memo fields only beside its memo file. When x_PROJEKTE lost
// its memo file, an empty one of its kind is laid beside it, so that its records can be read;
// their memos then read as nothing.
void ensureOldMemoFile() {
    const int v = versionByte(kOldDbf);
    const bool fpt = v == 0xF5 || v == 0x30 || v == 0x31;
    const bool dbt = v == 0x83 || v == 0x8B;
    if (!fpt && !dbt) return;
    const QString memo = fpt ? QStringLiteral("x_PROJEKTE.FPT") : kOldDbt;
    if (platform::fs::exists(memo)) return;
    auto path = platform::fs::nativePath(memo);
    if (!path.ok()) return;
    QByteArray header(512, '\0');
    if (fpt) {
        header[3] = 8;   // next free block (big-endian), after the 512-byte header in 64-byte blocks
        header[7] = 64;  // block size (big-endian)
    } else {
        header[0] = 1;  // next free block (little-endian)
    }
    QFile f(*path);
    if (f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) f.write(header);
}

// Carries every record of x_PROJEKTE into the new table, in physical order. A project keeps
// the number it already had (a table of the current layout whose memo file was lost); one of
// the older layout gets a new number from the counter. A memo that cannot be read stays empty.
// A row with a value the new layout cannot hold whole is not taken over (x_PROJEKTE keeps it):
// the log names the row and each such field. Answers how many rows stayed behind so.
int carryOldRecords(MyServer& target) {
    ensureOldMemoFile();
    auto oldPath = platform::fs::nativePath(kOldDbf);
    if (!oldPath.ok()) return 0;
    OpenOptions o;
    o.shared = false;
    auto old = platform::xbase::Table::open(*oldPath, o);
    if (!old.ok()) return 0;
    platform::xbase::Table& source = **old;
    // Natural order: setting no order cannot fail on a table just opened.
    (void)source.setOrder(0);
    const platform::xbase::Structure fields = projectStructure();
    // The new register is ours alone while it is filled: the numbers a new one must stay above
    // are those the records bring along.
    qint64 lowestFree = 0;
    if (source.fieldPos(QStringLiteral("P_NR")) > 0)
        for (Status s = source.goTop(); s.ok() && !source.eof(); s = source.skip())
            if (auto kept = source.fieldGet(QStringLiteral("P_NR")); kept.ok() && kept->isNumber())
                lowestFree = std::max(lowestFree, static_cast<qint64>(kept->numberValue()) + 1);
    int leftBehind = 0;
    for (Status s = source.goTop(); s.ok() && !source.eof(); s = source.skip()) {
        if (source.deleted()) continue;
        // The row's values first: a row that cannot come whole does not come at all.
        std::vector<std::pair<QString, Value>> row;
        bool whole = true;
        for (const auto& f : fields) {
            if (f.name == u"P_NR") continue;
            const QString from =
                f.name == u"P_NAME" && source.fieldPos(QStringLiteral("NAME")) > 0 ? QStringLiteral("NAME") : f.name;
            if (source.fieldPos(from) == 0) continue;
            auto read = source.fieldGet(from);
            if (!read.ok()) continue;
            QString why;
            const Value v = fitted(*read, f, &why);
            if (!why.isEmpty()) {
                whole = false;
                LOGGING(QStringLiteral("PROJEKTE: Satz %1 von x_PROJEKTE nicht übernommen, Feld %2: %3")
                            .arg(QString::number(source.recNo()), f.name, why));
            }
            if (!v.isNil()) row.emplace_back(f.name, v);
        }
        if (!whole) {
            ++leftBehind;
            continue;
        }
        if (!target.Append()) break;
        auto kept = source.fieldGet(QStringLiteral("P_NR"));
        const qint64 number = source.fieldPos(QStringLiteral("P_NR")) > 0 && kept.ok() && kept->isNumber()
                                  ? static_cast<qint64>(kept->numberValue())
                                  : 0;
        const platform::Result<qint64> fresh =
            number > 0 ? platform::Result<qint64>(number) : nextProjectNumberFrom(lowestFree);
        if (fresh.ok())
            row.emplace_back(QStringLiteral("P_NR"), Value(*fresh));
        else
            // The row is carried over without a number rather than not at all.
            LOGGING(QStringLiteral("PROJEKTE: P_NR nicht übernommen: %1").arg(fresh.message()));
        for (const auto& [name, v] : row)
            if (!target.FieldPut(name, v))
                LOGGING(QStringLiteral("PROJEKTE: %1 nicht übernommen: %2").arg(name, target.ErrorText()));
        target.SaveRecord();
    }
    // The old table was only read: its close has nothing to write back.
    (void)source.close();
    return leftBehind;
}

}  // namespace

namespace {

// What is wrong with the head of a file that should be a table, in German; empty when its head
// is whole (whatever else may be wrong with it).
QString headerProblem(const QString& windowsPath) {
    auto path = platform::fs::nativePath(windowsPath);
    if (!path.ok()) return path.message();
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Datei kann nicht gelesen werden.") + platform::systemDetail(f.errorString());
    const qint64 size = f.size();
    if (size == 0) return QStringLiteral("Die Datei ist leer.");
    const QByteArray head = f.read(32);
    if (head.size() < 32)
        return QStringLiteral("Der Tabellenkopf ist unvollständig (die Datei ist %1 Byte lang).").arg(size);
    if (!looksLikeTable(windowsPath)) return QStringLiteral("Die Datei ist keine dBASE-Tabelle.");
    const int headerLength = static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
    if (headerLength < 33 || headerLength > size)
        return QStringLiteral("Der Tabellenkopf ist unvollständig (%1 Byte angegeben, die Datei ist %2 Byte lang).")
            .arg(QString::number(headerLength), QString::number(size));
    return {};
}

QString unreadable(const QString& file, const QString& reason) {
    return QStringLiteral(
               "Die Projektdatenbank \"%1\" kann nicht gelesen werden:\r\n%2\r\nSie wird nicht durch "
               "eine leere ersetzt. Bitte stellen Sie die Datei aus einer Datensicherung wieder her; das "
               "Programm wird beendet.")
        .arg(file, reason);
}

// Whether two files hold the same bytes (both readable).
bool sameContents(const QString& windowsA, const QString& windowsB) {
    auto a = platform::fs::nativePath(windowsA);
    auto b = platform::fs::nativePath(windowsB);
    if (!a.ok() || !b.ok()) return false;
    QFile fa(*a), fb(*b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16)) return false;
    return true;
}

struct OlderRegisterConversion {
    bool done = false;
    bool memoLost = false;  // a register without any memo file: the projects come without descriptions
    int leftBehind = 0;
    QString failure;  // German, for the user; empty when nothing failed
};

// The register's table and the name the new register is built under, only while the old one
// is held: what a killed conversion left under it is remade.
const QString kBase = QStringLiteral("PROJEKTE");
const QString kBuilding = QStringLiteral("~PROJEKT");
// What a conversion has to tell, laid down before its swap is decided: a start that finds the
// swap finished (its own or one a kill cut off) tells it from here, and removes it afterwards.
const QString kConversionNote = QStringLiteral("~PROJEKT.MLD");

// The note of a conversion: "<memo lost 0|1> <rows left behind>", durable when it answers success.
Status writeConversionNote(bool memoLost, int leftBehind) {
    const auto path = platform::fs::nativePath(kConversionNote);
    if (!path.ok()) return path.status();
    QFile f(*path);
    const QByteArray text = QByteArray::number(memoLost ? 1 : 0) + ' ' + QByteArray::number(leftBehind) + '\n';
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush() ||
        ::fdatasync(f.handle()) != 0)
        return Status::failure(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(kConversionNote) +
                               platform::systemDetail(f.errorString()));
    return {};
}

// What a finished conversion tells. A conversion is never silent: the user learns where the old
// register is, and once how many projects it still holds alone.
QStringList conversionNotices(const QString& shown, bool memoLost, int leftBehind) {
    QStringList told;
    told << (memoLost ? QStringLiteral("Die Memodatei PROJEKTE.FPT der Projektdatenbank \"%1\" fehlt. Die "
                                       "Projekte wurden aus x_PROJEKTE.DBF übernommen, ihre Beschreibungen sind leer.")
                            .arg(shown)
                      : QStringLiteral("Die Projektdatenbank \"%1\" wurde in das neue Format übernommen; "
                                       "die alte liegt als x_PROJEKTE.DBF daneben.")
                            .arg(shown));
    if (leftBehind > 0)
        told << QStringLiteral(
                    "%1 Projekte konnten nicht übernommen werden, weil ein Wert nicht in das "
                    "Feld der neuen Projektdatenbank passt. Sie bleiben in x_PROJEKTE.DBF; "
                    "das Protokoll nennt jedes Feld.")
                    .arg(leftBehind);
    return told;
}

// The same, as the note of a conversion says it; a note that cannot be read whole still says
// that the register was converted.
QStringList noteNotices(const QString& shown) {
    const auto path = platform::fs::nativePath(kConversionNote);
    QFile f(path.ok() ? *path : QString());
    const QList<QByteArray> parts =
        path.ok() && f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split(' ') : QList<QByteArray>();
    const bool whole = parts.size() == 2;
    return conversionNotices(shown, whole && parts[0] == "1", whole ? parts[1].toInt() : 0);
}

// Converts a register of the older layout into the current one. The register is held
// exclusively throughout (another workstation starting at once neither reads it halfway nor
// converts it as well), and the old set stays in its place, whole, until the new one is: it is
// first copied aside as x_PROJEKTE (the memo first, the DBF last), the new register is built
// under a name of its own with its records and both orders, and only then takes the old one's
// place by the engine's swap. A kill at any point leaves the old register or the new one; a
// copy aside that is the register byte for byte is what a killed conversion left, and the
// next start converts again. An x_PROJEKTE of another content is an earlier conversion's: the
// register is then left as it is, as the user may have put an old one back on purpose.
OlderRegisterConversion convertOlderRegister() {
    OlderRegisterConversion c;
    if (platform::fs::exists(kOldDbf) && !sameContents(kOldDbf, kDbf)) return c;
    auto dbf = platform::fs::nativePath(kDbf);
    if (!dbf.ok()) {
        c.failure = dbf.message();
        return c;
    }
    platform::Result<platform::xbase::TableHold> hold = platform::xbase::TableHold::take(*dbf);
    if (!hold.ok()) {
        c.failure = hold.message();
        return c;
    }
    // A copy aside that a kill cut off left its temporary; with the register held nobody else
    // copies there.
    for (const QString& aside : {kOldDbt, kOldDbf})
        if (const auto native = platform::fs::nativePath(aside); native.ok())
            for (const QString& cutOff : platform::fs::copyTemporaries(*native)) QFile::remove(cutOff);
    c.memoLost = !platform::fs::exists(kDbt);
    if (!c.memoLost) {
        if (const Status s = platform::fs::copyFile(kDbt, kOldDbt, false); !s.ok()) {
            c.failure = s.message();
            return c;
        }
    }
    if (const Status s = platform::fs::copyFile(kDbf, kOldDbf, false); !s.ok()) {
        c.failure = s.message();
        return c;
    }
    platform::xbase::dropNewSet(kBuilding);
    auto building = platform::fs::nativePath(kBuilding + QStringLiteral(".DBF"));
    const Status made =
        building.ok() ? platform::xbase::Table::create(*building, projectStructure()) : building.status();
    if (!made.ok()) {
        c.failure = made.message();
        platform::xbase::dropNewSet(kBuilding);
        return c;
    }
    {
        MyServer fresh(kBuilding, false);
        bool built = fresh.Used();
        if (built) c.leftBehind = carryOldRecords(fresh);
        for (const auto& order : projectOrders())
            built = built && fresh.CreateOrder(order.name, QString(), order.keyExpression);
        if (!built) {
            c.failure = fresh.ErrorText();
            fresh.Close();
            platform::xbase::dropNewSet(kBuilding);
            return c;
        }
        fresh.Close();
    }
    if (const Status noted = writeConversionNote(c.memoLost, c.leftBehind); !noted.ok()) {
        c.failure = noted.message();
        (void)platform::fs::deleteFile(kConversionNote);
        platform::xbase::dropNewSet(kBuilding);
        return c;
    }
    if (const Status swapped = platform::xbase::replaceTableFiles(kBase, kBuilding, *hold); !swapped.ok()) {
        c.failure = swapped.message();
        // The note stays: a swap that was decided is finished by the next start, which tells it,
        // and one that was not leaves the old register, beside which the note goes.
        platform::xbase::dropNewSet(kBuilding);
        return c;
    }
    hold.value().release();
    // The old memo has its copy in x_PROJEKTE.DBT; the new register keeps its memos in PROJEKTE.FPT.
    if (!c.memoLost) (void)platform::fs::deleteFile(kDbt);
    c.done = true;
    return c;
}

QString damagedMemo(const QString& file, const QString& reason) {
    return QStringLiteral(
               "Die Memodatei \"%1\" der Projektdatenbank kann nicht gelesen werden:\r\n%2\r\nSie wird "
               "nicht durch eine leere ersetzt. Bitte stellen Sie die Datei aus einer Datensicherung wieder "
               "her; bis dahin werden die Beschreibungen der Projekte weder gelesen noch gespeichert.")
        .arg(file, reason);
}

bool hasProjectOrders(const platform::xbase::Table& table) {
    const QStringList names = table.orderNames();
    for (const auto& order : projectOrders())
        if (!names.contains(order.name, Qt::CaseInsensitive)) return false;
    return true;
}

// Builds the register's index anew with both orders over every record, with the table opened
// exclusively: an unreadable index goes, a missing order is built, and trees that do not agree
// with the records (a build cut off) are rebuilt. The failure names another work area that has
// the table open, or why the index could not be built.
Status rebuildProjectIndex(const QString& dbf) {
    auto table = platform::xbase::Table::open(dbf, projectOpenOptions(false, false));
    if (!table.ok()) return table.status();
    Status st = (*table)->verifyIndexes();
    if (!st.ok()) st = (*table)->reindex();
    if (st.ok()) st = (*table)->commit();
    const Status closed = (*table)->close();
    return st.ok() ? closed : st;
}

QString busyNotice(const QString& file, const QString& reason) {
    return QStringLiteral(
               "Die Projektdatenbank \"%1\" kann zur Zeit nicht geöffnet werden:\r\n%2\r\n"
               "Die Projekte werden erst angezeigt, wenn sie wieder geöffnet werden kann.")
        .arg(file, reason);
}

}  // namespace

ProjectRegisterCheck checkProjectRegister() {
    ProjectRegisterCheck result;
    const QString shown = platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) + kDbf;
    // A conversion cut off inside its swap is finished or undone before anything here looks at
    // the register's files: halfway through, its DBF lies aside and the name is free.
    if (const platform::Result<platform::xbase::SwapSettled> settled = platform::xbase::settleTableSwap(kBase);
        !settled.ok()) {
        result.present = true;
        result.notice = busyNotice(shown, settled.message());
        return result;
    }
    // The old memo a conversion cut off after its swap left beside the new register: its copy
    // lies in x_PROJEKTE.DBT.
    if (platform::fs::exists(kFpt) && platform::fs::exists(kDbt) && sameContents(kDbt, kOldDbt))
        (void)platform::fs::deleteFile(kDbt);
    QStringList told;
    // A conversion whose swap is finished (a kill may have cut it off after its decision) tells
    // what its note says; beside an old register the note is one whose swap was undone.
    bool converted = false;
    if (platform::fs::exists(kConversionNote)) {
        if (platform::fs::exists(kFpt)) {
            told << noteNotices(shown);
            converted = true;
        } else {
            // Left beside the old register, which is converted again now: the note is remade.
            (void)platform::fs::deleteFile(kConversionNote);
        }
    }
    // Only a table whose head is whole is taken for one of the older layout: anything else
    // converted would leave the start an empty register in its place.
    if (!platform::fs::exists(kFpt) && looksLikeTable(kDbf) && headerProblem(kDbf).isEmpty()) {
        const OlderRegisterConversion c = convertOlderRegister();
        if (!c.failure.isEmpty())
            told << QStringLiteral(
                        "Die Projektdatenbank \"%1\" konnte nicht in das neue Format übernommen werden "
                        "und bleibt, wie sie ist:\r\n%2")
                        .arg(shown, c.failure);
        if (c.done) {
            told << conversionNotices(shown, c.memoLost, c.leftBehind);
            converted = true;
        }
    }
    bool created = false;
    if (!platform::fs::exists(kDbf)) {
        auto path = platform::fs::nativePath(kDbf);
        const Status made = path.ok() ? platform::xbase::Table::create(*path, projectStructure()) : path.status();
        if (!made.ok()) {
            result.present = platform::fs::exists(kDbf);
            result.notice = QStringLiteral("Die Projektdatenbank \"%1\" fehlt und kann nicht angelegt werden:\r\n%2")
                                .arg(shown, made.message());
            return result;
        }
        created = true;
    }
    // A register whose head is damaged, or a file of that name that is no table, is no register
    // the start may go on with, nor one to be replaced.
    if (const QString problem = headerProblem(kDbf); !problem.isEmpty()) {
        result.notice = unreadable(shown, problem);
        return result;
    }
    // A memo file whose head is damaged is named as a damaged table is: the projects are shown,
    // but no description can be read or stored until the file is restored.
    const QString memoShown = platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) + kFpt;
    bool memoDamaged = false;
    if (auto memo = platform::fs::nativePath(kFpt); memo.ok() && platform::fs::exists(kFpt)) {
        if (const Status sound = platform::xbase::checkFptFile(*memo); !sound.ok()) {
            memoDamaged = true;
            told << damagedMemo(memoShown, sound.message());
        }
    }
    auto path = platform::fs::nativePath(kDbf);
    if (!path.ok()) {
        result.present = true;
        result.notice = busyNotice(shown, path.message());
        return result;
    }
    // Opened as every window opens it, so that a count the file cannot hold is mended (with its
    // copy kept) now, while the start can still say so.
    const auto openShared = [&] {
        platform::xbase::OpenOptions o;
        o.shared = true;
        return platform::xbase::Table::open(*path, o);
    };
    auto opened = openShared();
    // An index that is missing, new, unreadable or without one of the register's orders (a build
    // cut off by a kill leaves one so) is made anew under the table's exclusive hold. Only a
    // table another workstation has open cannot be had so: that one is busy.
    if (!platform::fs::exists(kCdx) || created || !opened.ok() || !hasProjectOrders(**opened)) {
        const bool wasOpen = opened.ok();
        // The table was only read: its close has nothing to write back.
        if (wasOpen) (void)(*opened)->close();
        const Status built = rebuildProjectIndex(*path);
        opened = openShared();
        if (!built.ok() && (!opened.ok() || !hasProjectOrders(**opened))) {
            // A memo that keeps the table from opening is named above already.
            result.present = true;
            if (!memoDamaged || opened.ok()) told << busyNotice(shown, built.message());
            result.notice = told.join(QStringLiteral("\r\n"));
            return result;
        }
    }
    if (!opened.ok()) {
        // Busy elsewhere, or its memo unreadable: the register is there, but the user must know
        // why it shows no projects.
        result.present = true;
        if (!memoDamaged) told << busyNotice(shown, opened.message());
        result.notice = told.join(QStringLiteral("\r\n"));
        return result;
    }
    // The table was only read: its close has nothing to write back.
    (void)(*opened)->close();
    // Told now: the note goes last, so that a start cut off before this tells it again.
    if (converted) (void)platform::fs::deleteFile(kConversionNote);
    result.present = true;
    result.notice = told.join(QStringLiteral("\r\n"));
    return result;
}

bool CHKPROJEKTDB() { return checkProjectRegister().present; }

bool CHKZEICHNUNGSDB() {
    dbZeichn table;
    table.Close();
    return true;
}

QString CHKDBFESTSETZ() {
    const QString file = QStringLiteral("KVNT.DBF");
    const QString shown = platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) + file;
    // The table is made only where there is none: a damaged one is kept for its restore, and
    // the balances and the catalogue find no designations until then.
    if (platform::fs::exists(file)) {
        if (const QString problem = headerProblem(file); !problem.isEmpty())
            return QStringLiteral(
                       "Die Festsetzungstabelle \"%1\" kann nicht gelesen werden:\r\n%2\r\nSie wird nicht "
                       "durch eine leere ersetzt. Bitte stellen Sie die Datei aus einer Datensicherung "
                       "wieder her.")
                .arg(shown, problem);
    }
    dbFestsetz table;
    if (!table.Used())
        return QStringLiteral("Die Festsetzungstabelle \"%1\" kann zur Zeit nicht geöffnet werden:\r\n%2")
            .arg(shown, table.ErrorText());
    table.Close();
    return {};
}

}  // namespace marovelion
