#include "app/catalogue/object_profiles.h"

#include "app/core/startup/counter_table.h"
#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/std/ini_file_object.h"
#include "platform/xbase/table_hold.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace marovelion {

namespace profiles {

using platform::Result;
using platform::Status;
using platform::xbase::Value;

namespace {

const QString kSystem = QStringLiteral("System");
const QString kProfil = QStringLiteral("Profil");
const QString kCurrentProfile = QStringLiteral("CurrentProfile");
const char* const kTableExtensions[] = {".DBF", ".FPT", ".CDX", ".NTX"};

IniFileSpec* settingsFile(std::unique_ptr<IniFileSpec>& own) {
    if (OINI) return OINI.get();
    own = std::make_unique<IniFileSpec>(kSettingsFileName);
    return own.get();
}

// A new number of the counter key "OBJPROF", never one the profile list of `dataDir` holds.
Result<qint64> nextProfileNumber(const QString& dataDir) {
    std::unique_ptr<dbAutoInc> own;
    dbAutoInc* counters = DBZAEHLER && DBZAEHLER->Used() ? DBZAEHLER.get() : (own = OpenCounterTable()).get();
    if (!counters || !counters->Used()) return Result<qint64>::failure(counters ? counters->ErrorText() : QString());
    const qint64 number = counters->NewID(kObjectProfileCounterKey,
                                          [dataDir] { return lowestFreeNumber(kObjectProfileCounterKey, dataDir); });
    if (number < 1) return Result<qint64>::failure(counters->ErrorText());
    return number;
}

}  // namespace

bool tableNamedByRow(dbObjProf& list, const QString& base) {
    const std::uint32_t at = list.RecNo();
    const bool atEnd = list.EoF();
    const bool named =
        list.Locate([&base](MyServer& s) { return s.FieldGetTrim("DATEI").compare(base, Qt::CaseInsensitive) == 0; });
    if (atEnd)
        // The list's position back as it was; the search above has read what it needed.
        (void)list.GoBottom(), (void)list.Skip(1);
    else
        // The list's position back as it was; the search above has read what it needed.
        (void)list.GoTo(at);
    return named;
}

namespace {

QString temporaryBase() {
    return QStringLiteral("~KV%1")
        .arg(QRandomGenerator::global()->bounded(0x100000), 5, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace

bool nameMatches(const QString& storedName, const QString& name) { return sameProfileName(storedName, name); }

bool locateByName(dbObjProf& list, const QString& name) {
    return list.Locate([&name](MyServer& s) { return nameMatches(s.FieldGet("PNAME").textValue(), name); });
}

QString tableNameFor(qint64 number) {
    if (number < 1 || number > kMaxProfileNumber) return {};
    return QStringLiteral("KVNT%1").arg(number, 4, 10, QLatin1Char('0'));
}

bool isGeneratedTableName(const QString& base) {
    static const QRegularExpression pattern(QStringLiteral("^KVNT[0-9]{4}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(base).hasMatch();
}

bool tableFilesExist(const QString& dataDir, const QString& base) {
    for (const char* ext : kTableExtensions)
        if (platform::fs::exists(dataDir + base + QLatin1String(ext))) return true;
    return false;
}

Status storeCurrentProfile(const QString& name) {
    std::unique_ptr<IniFileSpec> own;
    IniFileSpec* ini = settingsFile(own);
    const QString before = ini->GetString(kSystem, kProfil);
    const QString failed = QStringLiteral("Das aktuelle Objektprofil %1 konnte nicht gespeichert werden.").arg(name);
    // The reason goes with it: a settings file that holds no settings is never written, and
    // the user must learn which file it is and why.
    if (const Status written = ini->WriteString(kSystem, kProfil, name); !written)
        return Status::failure(written.kind(), failed + QStringLiteral("\r\n") + written.message());
    Class_HKCU hkcu;
    if (hkcu.WriteString(kRegistryRoot, kCurrentProfile, name) != 0) {
        QString why = failed + QStringLiteral("\r\n") + hkcu.LastErrorText();
        // The settings file takes back what it took a moment ago; should it not, the two places
        // that keep the current profile name different ones, and the user must learn which.
        if (const Status back = ini->WriteString(kSystem, kProfil, before); !back)
            why += QStringLiteral("\r\nDie Einstellungsdatei nennt nun das Profil %1, die Registrierung nicht: ")
                       .arg(name) +
                   back.message();
        return Status::failure(why);
    }
    return {};
}

Status writeBackOtherStore(const StoredCurrentProfile& stored) {
    const QString failed =
        QStringLiteral("Das aktuelle Objektprofil %1 konnte nicht gespeichert werden.").arg(stored.name);
    if (stored.fromIni) {
        Class_HKCU hkcu;
        return hkcu.WriteString(kRegistryRoot, kCurrentProfile, stored.name) == 0
                   ? Status()
                   : Status(Status::failure(failed + QStringLiteral("\r\n") + hkcu.LastErrorText()));
    }
    std::unique_ptr<IniFileSpec> own;
    const Status written = settingsFile(own)->WriteString(kSystem, kProfil, stored.name);
    return written ? Status()
                   : Status(Status::failure(written.kind(), failed + QStringLiteral("\r\n") + written.message()));
}

Result<QString> appendRow(dbObjProf& list, const QString& dataDir, const QString& name, const QString& info) {
    const QString full = QStringLiteral("Es kann kein weiteres Objektprofil angelegt werden.");
    // A number whose table is there already (left by hand, or a row that names it) is passed
    // over; the counter never answers a number twice, so this ends.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Result<qint64> taken = nextProfileNumber(dataDir);
        if (!taken) return Result<QString>::failure(taken.message().isEmpty() ? full : taken.message());
        const qint64 number = *taken;
        const QString base = tableNameFor(number);
        if (base.isEmpty()) return Result<QString>::failure(full);
        if (tableFilesExist(dataDir, base) || tableNamedByRow(list, base)) continue;
        const bool ok = list.Append() && list.FieldPut("NR", Value(double(number))) && list.FieldPut("PNAME", name) &&
                        list.FieldPut("INFO", info) && list.FieldPut("DATEI", base);
        if (!ok) {
            const QString why = list.ErrorText();
            // The refusal is what the caller gets; the refresh only drops the row that was not saved.
            (void)list.Refresh();
            return Result<QString>::failure(why.isEmpty() ? full : why);
        }
        return base;
    }
    return Result<QString>::failure(full);
}

Status copyTable(const QString& sourcePath, const QString& dataDir, const QString& targetBase) {
    const QString failed = QStringLiteral("Die Tabelle %1 konnte nicht erzeugt werden.").arg(targetBase);
    if (!isGeneratedTableName(targetBase) || tableFilesExist(dataDir, targetBase)) return Status::failure(failed);
    const QString source = sourcePath.contains(u'\\') ? sourcePath : dataDir + sourcePath;
    MyServer table(source, true, true);
    if (!table.Used()) return Status::failure(table.ErrorText().isEmpty() ? failed : table.ErrorText());
    if (table.FieldPos(QStringLiteral("CODE_NR")) == 0)
        return Status::failure(QStringLiteral("Die Datei %1 enthält keinen Objektkatalog.").arg(sourcePath));
    const QString temp = temporaryBase();
    const auto discard = [&] {
        // A temporary name of our own: what stays is never opened and makes no name clash.
        for (const char* ext : kTableExtensions) (void)platform::fs::deleteFile(dataDir + temp + QLatin1String(ext));
    };
    if (!table.CopyDB(dataDir + temp + QStringLiteral(".DBF"))) {
        const QString why = table.ErrorText();
        table.Close();
        discard();
        return Status::failure(why.isEmpty() ? failed : why);
    }
    table.Close();
    // The memo first: a table found under the new name always has its memo beside it.
    if (platform::fs::exists(dataDir + temp + QStringLiteral(".FPT")) &&
        !platform::fs::renameFile(dataDir + temp + QStringLiteral(".FPT"),
                                  dataDir + targetBase + QStringLiteral(".FPT"))) {
        discard();
        return Status::failure(failed);
    }
    if (!platform::fs::renameFile(dataDir + temp + QStringLiteral(".DBF"),
                                  dataDir + targetBase + QStringLiteral(".DBF"))) {
        discard();
        // A memo without its table is never opened; the failure above is what the caller shows.
        (void)platform::fs::deleteFile(dataDir + targetBase + QStringLiteral(".FPT"));
        return Status::failure(failed);
    }
    return {};
}

bool tableHeldOpen(const QString& dataDir, const QString& base) {
    if (!platform::fs::isFile(dataDir + base + QStringLiteral(".DBF"))) return false;
    MyServer probe(dataDir + base, false, true);
    const bool held = !probe.Used();
    probe.Close();
    return held;
}

void eraseTable(const QString& dataDir, const QString& base) {
    if (!isGeneratedTableName(base) || base.compare(QStringLiteral("KVNT0000"), Qt::CaseInsensitive) == 0) return;
    // Held exclusively while its files go, so that no workstation opening it between the probe
    // before the row's deletion and now loses its table under it; the DBF goes last, so that no
    // one opens a table whose memo or index has gone. A table another holds stays whole: no row
    // names it any more, so it is never opened.
    const QString dbf = dataDir + base + QStringLiteral(".DBF");
    const platform::Result<QString> native = platform::fs::nativePath(dbf);
    if (!native.ok()) return;
    const platform::Result<platform::xbase::TableHold> hold = platform::xbase::TableHold::take(*native);
    if (!hold.ok()) return;
    for (const char* ext : kTableExtensions)
        if (QLatin1String(ext) != QLatin1String(".DBF"))
            (void)platform::fs::deleteFile(dataDir + base + QLatin1String(ext));
    (void)platform::fs::deleteFile(dbf);
}

QString dataDirectory() { return platform::fs::withTrailingBackslash(platform::fs::currentDirectory()); }

}  // namespace profiles

}  // namespace marovelion
