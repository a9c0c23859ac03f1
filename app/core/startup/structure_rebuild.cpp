// The structure check's rebuild of a table (CHKSTRUCFROMDIC) and the settling of rebuilds a
// kill cut off (FinishTableSwaps), apart from the dictionary they read (data_dictionary.h).
#include "app/core/startup/data_dictionary.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/wdlg_update_objekt_dbs.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_swap.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace marovelion {

using platform::xbase::FieldDef;
using platform::xbase::Structure;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

bool exists(const QString& file) { return platform::fs::exists(file); }

bool hasMemo(const Structure& s) {
    return std::any_of(s.begin(), s.end(), [](const FieldDef& f) { return f.type == 'M'; });
}

// The default as its author typed it: a German decimal comma is a decimal point, and a text
// that is no number or no date of the calendar is refused, never read as 0 or the empty date.
platform::Result<Value> defaultValue(const FieldDef& field, const QString& text) {
    switch (field.type) {
    case 'N':
    case 'F': {
        const platform::Result<double> number = platform::xbase::numberOfText(text);
        if (!number.ok()) return *number.failure();
        return Value::number(*number, field.decimals);
    }
    case 'D': return platform::xbase::fieldValueOfText(field, text);
    case 'L': {
        // The engine stores logicals only; the text forms of TRUE become TRUE.
        const QString t = text.trimmed().toUpper();
        return Value(t == u"T" || t == u".T." || t == u"Y" || t == u"J" || t == u"1");
    }
    default: return Value(text);
    }
}

// The DBF a table name names, for the comparison with an open table's path.
QString tablePathOf(const QString& fileName) {
    QString path = fileName;
    if (platform::fs::extensionPart(path).isEmpty()) path += QStringLiteral(".DBF");
    return path;
}

bool sameFile(const QString& a, const QString& b) {
    const auto na = platform::fs::nativePath(a);
    const auto nb = platform::fs::nativePath(b);
    if (!na.ok() || !nb.ok()) return false;
    const QString ca = QFileInfo(*na).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(*nb).canonicalFilePath();
}

QString memoExtension(const QString& driver) {
    return driver.toUpper().contains(QStringLiteral("NTX")) ? QStringLiteral(".DBT") : QStringLiteral(".FPT");
}

// --- The swap of a rebuilt table --------------------------------------------------------------
//
// The rebuilt table takes the place of the old one through the engine's swap (table_swap.h),
// which leaves the old set or the new one whole at every point and is settled by the next open
// of the table, the next check and the next start. The old files stay as <base>.BAK and .BA1.

const char* const kJournal = ".SWP";

QString nativeOf(const QString& windowsPath) {
    platform::Result<QString> native = platform::fs::nativePath(windowsPath);
    return native.ok() ? *native : QString();
}

bool nativeExists(const QString& windowsPath) {
    const QString native = nativeOf(windowsPath);
    return !native.isEmpty() && QFileInfo::exists(native);
}

bool removeIfThere(const QString& windowsPath) {
    const QString native = nativeOf(windowsPath);
    return native.isEmpty() || !QFileInfo::exists(native) || ::unlink(QFile::encodeName(native).constData()) == 0;
}

// Puts the rebuilt table `newBase` in the place of `at`, keeping the old files as .BAK and .BA1,
// while the caller holds the old table (it was read exclusively and handed on). A failure
// before the swap is decided leaves the old table as it was; a failed backup is only logged.
platform::Result<bool> replaceTable(const QString& at, const QString& newBase, const QString& memo, bool oldMemo,
                                    const platform::xbase::TableHold& hold) {
    using platform::fs::copyFile;
    bool backups = copyFile(at + ".DBF", at + ".BAK", false).ok();
    if (backups && oldMemo) backups = copyFile(at + memo, at + ".BA1", false).ok();
    if (!backups) {
        LOGGING(QStringLiteral("Struktur von ") + at + QStringLiteral(" nicht angepasst: keine Sicherung"));
        return false;
    }
    // The rebuilt table stays under its own name as well, as the check always left it.
    const platform::Status swapped =
        platform::xbase::replaceTableFiles(at, newBase, hold, memo, platform::xbase::NewSet::Copy);
    if (!swapped.ok()) {
        if (nativeExists(at + kJournal))
            LOGGING(QStringLiteral("Struktur von ") + at +
                    QStringLiteral(" unterbrochen: der Tausch wird beim nächsten Start abgeschlossen"));
        return *swapped.failure();
    }
    return true;
}

// The tags of the table's own compound index, in their order; the table's order stays as it was.
std::vector<platform::xbase::OrderDefinition> productionTags(MyServer& table) {
    std::vector<platform::xbase::OrderDefinition> tags;
    const QString was = table.OrderName();
    const QString base = QFileInfo(platform::fs::fileNamePart(table.FullPath())).completeBaseName();
    for (int n = 1; table.SetOrder(n) && !table.OrderName().isEmpty(); ++n) {
        const std::optional<platform::xbase::OrderInfo> info = table.OrderInfo();
        if (!info || QFileInfo(info->indexFile).completeBaseName().compare(base, Qt::CaseInsensitive) != 0) continue;
        tags.push_back({info->name, info->keyExpression, info->forExpression, info->unique, info->descending});
    }
    table.SetOrder(was);
    return tags;
}

// Builds `tags` in the own compound index of the table `dbf`, which nobody else has open.
platform::Status buildTags(const QString& dbf, const std::vector<platform::xbase::OrderDefinition>& tags) {
    platform::xbase::OpenOptions alone;
    alone.shared = false;
    auto table = Table::open(dbf, alone);
    if (!table.ok()) return table.status();
    platform::Status st;
    for (const platform::xbase::OrderDefinition& tag : tags)
        if (st = (*table)->createOrder(tag); !st.ok()) break;
    if (st.ok()) st = (*table)->commit();
    const platform::Status closed = (*table)->close();
    return st.ok() ? closed : st;
}

// An interrupted swap of the table `at`: finished when its journal is there, undone when not.
// A table another workstation has open is left for later.
platform::Status settleSwap(const QString& at) {
    // A backup copy cut off leaves the copier's temporary beside its target. It is a leftover
    // only while nobody has the table: a rebuild under way on another workstation holds it, and
    // copies its backups there.
    if (const platform::Result<platform::xbase::TableHold> alone = platform::xbase::TableHold::take(at + ".DBF");
        alone.ok())
        for (const char* ext : {".BAK", ".BA1"})
            for (const QString& cutOff : platform::fs::copyTemporaries(nativeOf(at + ext)))
                if (::unlink(QFile::encodeName(cutOff).constData()) != 0)
                    return platform::Status::failure(
                        QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(cutOff));
    const platform::Result<platform::xbase::SwapSettled> settled = platform::xbase::settleTableSwap(at);
    if (!settled.ok()) return settled.status();
    if (*settled == platform::xbase::SwapSettled::Finished)
        LOGGING(QStringLiteral("Struktur von ") + at + QStringLiteral(": unterbrochener Umbau abgeschlossen"));
    else if (*settled == platform::xbase::SwapSettled::Undone)
        LOGGING(QStringLiteral("Struktur von ") + at + QStringLiteral(": unterbrochener Umbau verworfen"));
    return {};
}

}  // namespace

platform::Result<bool> CHKSTRUCFROMDIC(const QString& fileNameIn, const QString& driverIn,
                                       const QString& dictionaryNameIn, bool* newFieldsFlag, UpdateProgress* progress,
                                       const MyServer* receiver, QString* reason) {
    const QString driver = driverIn.isEmpty() ? QStringLiteral("DBFCDX") : driverIn;
    UpdateProgress silent;
    std::unique_ptr<UpdateProgress> dialog = progress ? nullptr : makeUpdateProgressDialog();
    UpdateProgress& report = progress ? *progress : dialog ? *dialog : silent;
    QString fileName = fileNameIn;
    if (fileName.toUpper().endsWith(QStringLiteral(".DBF"))) fileName.chop(4);
    const QString base = platform::fs::fileNamePart(fileName);
    // Every file of the check lies beside the table it was named: a project's KV_CODE is
    // rebuilt in the project's directory, never the data directory's table of that name.
    const QString at = platform::fs::directoryPart(fileName) + base;
    const QString dictionaryName = dictionaryNameIn.isEmpty() ? base : dictionaryNameIn;
    const auto refused = [&](const QString& why) {
        LOGGING(QStringLiteral("Struktur von ") + fileName + QStringLiteral(" nicht geprüft: ") + why);
        if (reason) *reason = why;
        return false;
    };

    // A rebuild of this table cut off before is settled first: the check reads what it left.
    // Another work area that has the table open keeps it from being settled; what its name holds
    // is whole all the same, and the rebuild below settles it with the table to itself.
    if (const platform::Status settled = settleSwap(at); !settled.ok() && !nativeExists(at + ".DBF"))
        return refused(settled.message());
    dbStructure dictionary;
    auto old = std::make_unique<MyServer>(fileName, true, false, driver);
    if (!old->Used()) return refused(old->ErrorText());
    const Structure dictStructure = dictionary.GETSTRUCTURE(dictionaryName);
    if (dictStructure.empty())
        return refused(QStringLiteral("Das Datenwörterbuch beschreibt die Tabelle %1 nicht.").arg(dictionaryName));

    // As many fields as the dictionary counts as in line, whatever the fields are.
    if (old->DbStruct().size() == dictStructure.size()) return true;
    // A table that has every dictionary field and more besides is left as it is, and a rebuilt
    // table keeps its own fields after the dictionary's: a rebuild with the dictionary's fields
    // only would throw their data away.
    if (GETNEWFIELDS(dictStructure, old->DbStruct()).empty()) return true;
    // The rebuild replaces the table's files: only with the table to ourselves, which another
    // workstation's open refuses. The exclusive open is handed on as the hold over the copy.
    old->Close();
    // The caller's own table object on this table keeps it from being had alone; that is what
    // the caller must hear, not that another workstation has it.
    if (receiver && receiver->Used() && sameFile(receiver->FullPath(), tablePathOf(fileName))) {
        const QString why = QStringLiteral(
                                "Die Tabelle %1 ist von diesem Tabellenobjekt selbst geöffnet und kann "
                                "nicht umgebaut werden, solange es sie offen hält.")
                                .arg(base);
        return refused(why);
    }
    old = std::make_unique<MyServer>(fileName, false, false, driver);
    if (!old->Used()) return refused(old->ErrorText());
    const std::uint32_t oldCount = RECCOUNT(*old);
    const Structure tableStructure = old->DbStruct();
    // The old index goes with the old records: the rebuilt table gets every tag it had.
    const std::vector<platform::xbase::OrderDefinition> oldTags = productionTags(*old);
    // The records are carried in the order of the file, so that each keeps its record number.
    old->SetOrder(0);
    const Structure newFields = GETNEWFIELDS(dictStructure, tableStructure);
    if (newFields.empty()) return true;
    Structure target = dictStructure;
    for (const FieldDef& own : GETNEWFIELDS(tableStructure, dictStructure)) target.push_back(own);

    const QString newBase = at + QStringLiteral("_New");
    // The new table of an earlier check is a leftover of ours; the engine makes no table over
    // one that is there, so it goes first, while nobody has it open.
    if (exists(newBase + QStringLiteral(".DBF"))) {
        platform::Result<platform::xbase::TableHold> leftover = platform::xbase::TableHold::take(newBase + ".DBF");
        if (!leftover.ok()) return refused(leftover.message());
        for (const QString& ext : {memoExtension(driver), QStringLiteral(".CDX"), QStringLiteral(".DBF")})
            if (!removeIfThere(newBase + ext))
                return refused(QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(newBase + ext));
    }
    if (const platform::Status created = Table::create(newBase + QStringLiteral(".DBF"), target); !created.ok())
        return refused(created.message());

    platform::Result<bool> result = false;
    const bool hideDeleted = Table::hideDeleted();
    Table::setHideDeleted(false);
    {
        MyServer fresh(newBase, false, false, driver);
        if (!fresh.Used()) refused(fresh.ErrorText());
        if (fresh.Used()) {
            fresh.SuspendNotification();
            // Nothing of the old records is cut or converted on the way: a value the new
            // layout cannot hold keeps the old table as it is, and the log names each one.
            std::vector<platform::xbase::AppendLoss> losses;
            platform::xbase::AppendOptions whole;
            whole.losses = &losses;
            const bool appended = fresh.AppendDB(*old, whole);
            for (const platform::xbase::AppendLoss& loss : losses)
                LOGGING(QStringLiteral("Tabelle %1, Satz %2, Feld %3: %4")
                            .arg(fileName, QString::number(loss.record), loss.field, loss.message));
            if (!losses.empty()) {
                refused(QStringLiteral("%1 Werte passen nicht in den neuen Aufbau").arg(losses.size()));
            } else if (appended) {
                const std::uint32_t newCount = RECCOUNT(fresh);
                if (newFieldsFlag) *newFieldsFlag = true;
                report.setUpperTotal(static_cast<int>(newFields.size()));
                report.setLowerTotal(static_cast<int>(newCount));
                report.show();
                const int n = static_cast<int>(newFields.size());
                // A default that did not reach every record leaves the rebuilt table short of it:
                // the old table stays in its place, and the caller hears which record failed.
                bool filled = true;
                for (int i = 1; i <= n && filled; ++i) {
                    const FieldDef& field = newFields[i - 1];
                    const QString text = dictionary.GETDEFAULTVALUE(dictionaryName, field.name);
                    report.setUpperText(field.name.trimmed());
                    report.updateUpper(i);
                    if (text.isEmpty()) continue;
                    const platform::Result<Value> read = defaultValue(field, text);
                    const Value value = read.ok() ? *read : Value();
                    // A default the new field cannot hold stays out of every record: the field
                    // stays blank, and the log says why.
                    if (const platform::Status fits =
                            read.ok() ? platform::xbase::valueFits(field, value) : read.status();
                        !fits.ok()) {
                        LOGGING(QStringLiteral("Tabelle %1: Vorgabewert von %2 nicht übernommen: %3")
                                    .arg(fileName, field.name.trimmed(), fits.message()));
                        continue;
                    }
                    for (RecordWalk walk(fresh, RecordWalk::FromTop); walk.more(); walk.next()) {
                        const std::uint32_t rec = fresh.RecNo();
                        report.setLowerText(QString::number(rec));
                        report.updateLower(static_cast<int>(rec));
                        const bool put = fresh.FieldPut(field.name, value);
                        report.statusText(QStringLiteral("Ich aktualisiere Feld %1 von %2, Satz %3 von %4")
                                              .arg(i, 3)
                                              .arg(n, 3)
                                              .arg(rec, 6)
                                              .arg(newCount, 6));
                        if (!put || !fresh.SaveRecord()) {
                            refused(QStringLiteral("Tabelle %1, Satz %2: Vorgabewert von %3 nicht geschrieben: %4")
                                        .arg(fileName, QString::number(rec), field.name.trimmed(), fresh.ErrorText()));
                            fresh.Refresh();
                            filled = false;
                            break;
                        }
                    }
                    fresh.GoTop();
                }
                report.close();
                fresh.ResetNotification();
                fresh.Close();
                const platform::Status indexed = !filled || oldTags.empty()
                                                     ? platform::Status()
                                                     : buildTags(newBase + QStringLiteral(".DBF"), oldTags);
                platform::Result<platform::xbase::TableHold> hold = old->CloseKeepingHold();
                if (!filled) {
                    // Refused at the record that failed; the old table is not touched.
                } else if (!indexed.ok())
                    refused(QStringLiteral("Index nicht aufgebaut: ") + indexed.message());
                else if (!hold.ok())
                    refused(hold.message());
                else if (newCount == oldCount)
                    result = replaceTable(at, newBase, memoExtension(driver), hasMemo(tableStructure), *hold);
                else
                    refused(QStringLiteral("%1 von %2 Sätzen übernommen")
                                .arg(QString::number(newCount), QString::number(oldCount)));
            } else {
                refused(fresh.ErrorText());
            }
            if (fresh.Used()) {
                fresh.ResetNotification();
                fresh.Close();
            }
        }
    }
    Table::setHideDeleted(hideDeleted);
    if (old->Used()) old->Close();
    dictionary.CLOSE();
    return result;
}

void FinishTableSwaps(const QString& directory) {
    const platform::Result<QStringList> names = platform::fs::listDirectory(directory);
    if (!names.ok()) return;
    const QString dir = platform::fs::withTrailingBackslash(directory);
    QStringList bases;
    for (QString name : *names) {
        // A copy's temporary is named after its target (file_ops.h).
        if (const qsizetype copy = name.indexOf(QStringLiteral(".kvcopy~"), 0, Qt::CaseInsensitive); copy > 0)
            name.truncate(copy);
        const QString extension = platform::fs::extensionPart(name).toUpper();
        if (extension != u"SWP" && extension != u"SWD" && extension != u"SWM" && extension != u"SWX" &&
            extension != u"SW~")
            continue;
        const QString base = dir + name.left(name.size() - extension.size() - 1);
        if (!bases.contains(base, Qt::CaseInsensitive)) bases << base;
    }
    for (const QString& base : bases)
        if (const platform::Status settled = settleSwap(base); !settled.ok())
            LOGGING(QStringLiteral("Struktur von ") + base + QStringLiteral(": unterbrochener Umbau bleibt: ") +
                    settled.message());
}

}  // namespace marovelion
