#include "app/projects/project_transfer.h"

#include "app/core/common/table_copy_journal.h"
#include "app/projects/import_journal.h"
#include "app/projects/new_project.h"
#include "app/projects/project_name_check.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/my_server.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/value.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace marovelion {

using platform::Result;
using platform::Status;
using platform::xbase::Value;

namespace {

QString writeFailed(const QString& target) {
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(target);
}

// `path` without its extension: the part before the last "." of the file name.
QString withoutExtension(const QString& path) {
    const int dot = path.lastIndexOf(u'.');
    const int sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return dot > sep ? path.left(dot) : path;
}

bool windowsFileExists(const QString& windowsPath) {
    const auto native = platform::fs::nativePath(windowsPath);
    return native.ok() && QFileInfo(*native).isFile();
}

// The directory a Windows path resolves to, as the file system names it; empty when it is not.
QString canonicalDirectory(const QString& windowsDirectory) {
    const auto native = platform::fs::nativePath(windowsDirectory);
    return native.ok() ? QFileInfo(*native).canonicalFilePath() : QString();
}

// The name `base` takes when it is held: the date suffix, and a running number in it while the
// suffixed name is held too (a second re-import on one day).
QString suffixedName(const QString& base, const QString& suffix, const std::function<bool(const QString&)>& held) {
    QString name = base + suffix;
    for (int i = 2; held(name); ++i) name = base + suffix.chopped(1) + QStringLiteral(", ") + QString::number(i) + u')';
    return name;
}

QString importSuffix() {
    return QStringLiteral(" (") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")");
}

// The wizard's rules for a project's name: one it could make a directory of, within P_NAME.
Status checkImportedName(MyServer& registerTable, const QString& name) {
    const int pos = registerTable.FieldPos(QStringLiteral("P_NAME"));
    const int width = pos > 0 ? registerTable.DbStruct()[std::size_t(pos - 1)].length : 0;
    QString stored = name;
    stored = platform::xbase::Trim(stored);
    if (width > 0 && stored.size() > width)
        return Status::failure(
            QStringLiteral("Der Projektname \"%1\" ist länger als %2 Zeichen.").arg(stored, QString::number(width)));
    return checkProjectName(stored);
}

}  // namespace

QString refusedNamesText(const ImportOutcome& outcome) {
    if (outcome.refused.isEmpty()) return QString();
    return QStringLiteral("Diese Projekte habe ich nicht importiert, weil ihr Name kein Projektname sein kann:") +
           QStringLiteral("\r\n") + outcome.refused.join(QStringLiteral("\r\n"));
}

QString memoFileOf(const QString& target) { return withoutExtension(target) + QStringLiteral(".FPT"); }

Status checkProjectExportTarget(const QString& dataDir, const QString& target, bool tableCopy) {
    static const QStringList tableExtensions{QStringLiteral("DBF"), QStringLiteral("FPT"), QStringLiteral("CDX"),
                                             QStringLiteral("NTX"), QStringLiteral("DBT")};
    const QString dir = platform::fs::withTrailingBackslash(dataDir);
    const QString data = canonicalDirectory(dir);
    // The directories of every project in the register hold its live tables too.
    QSet<QString> projectDirs;
    {
        MyServer reg(dir + QStringLiteral("PROJEKTE"), true, true);
        for (RecordWalk walk(reg, RecordWalk::FromTop); reg.Used() && walk.more(); walk.next())
            for (const char* field : {"VERZEICHN", "T_PFAD", "K_PFAD", "Z_PFAD", "S_PFAD", "R_PFAD", "M_PFAD"}) {
                const QString path = reg.FieldGetTrim(QString::fromLatin1(field)).trimmed();
                if (const QString canonical = path.isEmpty() ? QString() : canonicalDirectory(path);
                    !canonical.isEmpty())
                    projectDirs.insert(canonical);
            }
    }
    QStringList files{target};
    if (tableCopy) files << memoFileOf(target);
    for (const QString& file : files) {
        if (!tableExtensions.contains(platform::fs::extensionPart(file), Qt::CaseInsensitive)) continue;
        const QString directory = canonicalDirectory(platform::fs::directoryPart(file));
        // A folder that does not exist holds no live table; the writer says it cannot write there.
        if (!data.isEmpty() && directory.isEmpty()) continue;
        if (data.isEmpty() || directory == data)
            return Status::failure(
                QStringLiteral("Die Datei %1 gehört zu den Tabellen des Datenverzeichnisses und wird nicht ersetzt.")
                    .arg(file));
        if (projectDirs.contains(directory))
            return Status::failure(
                QStringLiteral("Die Datei %1 liegt in einem Verzeichnis eines Projekts und wird nicht ersetzt.")
                    .arg(file));
    }
    // A memo of that name beside a table (anywhere) is that table's.
    if (tableCopy && windowsFileExists(withoutExtension(target) + QStringLiteral(".DBF")))
        return Status::failure(
            QStringLiteral("Die Datei %1 gehört zu einer Tabelle und wird nicht ersetzt.").arg(memoFileOf(target)));
    return {};
}

Status exportRegisterArchive(const QString& dataDir, const QString& target, const ArchiveProgress& progress) {
    if (Status s = checkProjectExportTarget(dataDir, target, false); !s) return s;
    const QString dir = platform::fs::withTrailingBackslash(dataDir);
    QStringList files;
    for (const QString& name : {QStringLiteral("PROJEKTE.DBF"), QStringLiteral("PROJEKTE.FPT")}) {
        const auto native = platform::fs::nativePath(dir + name);
        if (!native.ok()) return Status::failure(native.message());
        files << *native;
    }
    const auto archive = platform::fs::nativePath(target);
    if (!archive.ok()) return Status::failure(archive.message());
    return writeProjectArchive(*archive, files, progress);
}

Status exportTableCopy(MyServer& table, const QString& target, bool currentOnly, const ArchiveProgress& progress,
                       bool replace) {
    if (Status s = checkProjectExportTarget(platform::fs::directoryPart(table.FullPath()), target, true); !s) return s;
    const auto nativeTarget = platform::fs::nativePath(target);
    const auto nativeMemo = platform::fs::nativePath(memoFileOf(target));
    if (!nativeTarget.ok() || !nativeMemo.ok()) return Status::failure(writeFailed(target));
    if (!replace) {
        const QString existing = QFileInfo::exists(*nativeTarget) ? target
                                 : QFileInfo::exists(*nativeMemo) ? memoFileOf(target)
                                                                  : QString();
        if (!existing.isEmpty())
            return Status::failure(
                QStringLiteral("Die Datei %1 ist bereits vorhanden und wird nicht ersetzt.").arg(existing));
    }
    // Names of our own beside the target, under a journal that lets the next export into this
    // folder finish or undo this one should a kill stop it; the copy writes its memo under the
    // same base name.
    auto journal = TableCopyJournal::beginExport(*nativeTarget, *nativeMemo);
    if (!journal.ok()) return Status::failure(journal.message());
    const QString scratchTable = (*journal)->scratchTable();
    const QString tempTable = platform::fs::windowsPath(scratchTable);
    const auto discard = [&] { (*journal)->discard(); };

    if (progress && !progress(0))
        return Status::failure(platform::ErrorKind::Cancelled, QStringLiteral("Der Vorgang wurde abgebrochen."));
    const std::uint32_t position = table.RecNo();
    const bool atEnd = table.EoF();
    bool copied = false;
    if (currentOnly) {
        if (atEnd) return Status::failure(QStringLiteral("Es ist kein Projekt markiert."));
        // The filter is built from the record number alone, never from field contents.
        copied = table.SetFilter(QStringLiteral("RECNO() == %1").arg(position)) && table.CopyDB(tempTable);
        const QString error = table.ErrorText();
        // Clearing a filter only drops an expression; it has nothing to read or write that could fail.
        (void)table.SetFilter(QString());
        if (!copied && !error.isEmpty()) {
            discard();
            (void)table.GoTo(position);  // back where the user was; the copy's failure is what is told
            return Status::failure(error);
        }
    } else {
        copied = table.CopyDB(tempTable);
    }
    // Back where the user was: the copy is made or refused either way, and a pointer that does not
    // come back only changes which record the explorer shows.
    if (atEnd)
        (void)table.GoBottom(), (void)table.Skip(1);
    else
        (void)table.GoTo(position);
    if (!copied) {
        const QString error = table.ErrorText();
        discard();
        return Status::failure(error.isEmpty() ? writeFailed(target) : error);
    }
    if (Status published = (*journal)->publish(*nativeTarget, *nativeMemo, writeFailed(target)); !published)
        return published;
    if (progress) (void)progress(100);  // done: a cancel now has nothing left to stop
    return {};
}

ImportResult readProjectImport(MyServer& registerTable, const QString& chosen, const DuplicateQuestion& askDuplicate,
                               const ArchiveProgress& progress, ImportPlan* plan) {
    ImportResult result;
    *plan = ImportPlan();
    const auto refuse = [&](ImportRefusal why, QString message) {
        result.refusal = why;
        result.message = std::move(message);
        return result;
    };
    QString file = chosen;
    QTemporaryDir unpacked;  // holds an archive's table while it is read; removed afterwards
    const auto nativeChosen = platform::fs::nativePath(file);
    if (nativeChosen.ok() && looksLikeZipArchive(*nativeChosen)) {
        // The ZIP export of this program: outside input, unpacked only under the rules of
        // the archive reader, into a directory of our own.
        if (!unpacked.isValid()) return refuse(ImportRefusal::Other, writeFailed(unpacked.path()));
        const auto extracted = extractProjectArchive(*nativeChosen, unpacked.path(), progress);
        if (!extracted) return refuse(ImportRefusal::Other, extracted.message());
        file = platform::fs::windowsPath(extracted->tablePath);
    }

    const QString b = withoutExtension(file);
    QString nameField = QStringLiteral("P_NAME");
    QString driver = QStringLiteral("DBFCDX");
    if (windowsFileExists(b + QStringLiteral(".DBT"))) {
        nameField = QStringLiteral("NAME");
        driver = QStringLiteral("DBFNTX");
    } else if (!windowsFileExists(b + QStringLiteral(".FPT"))) {
        return refuse(ImportRefusal::MissingMemo,
                      QStringLiteral("Ich kann die Daten nicht importieren!") + QStringLiteral("\r\n") +
                          QStringLiteral("Die Datei ") + b + QStringLiteral(".FPT") + QStringLiteral("\r\n") +
                          QStringLiteral("ist nicht vorhanden. Bitte beachten Sie, dass beim Export der Daten ") +
                          QStringLiteral("auch diese Datei mitgeliefert wird!"));
    }

    const QString notReadable = QStringLiteral("Die Datei %1 ist keine Tabelle mit Projektinformationen.").arg(chosen);
    MyServer source(file, true, true, driver);
    if (!source.Used()) return refuse(ImportRefusal::Other, notReadable);
    if (source.FieldPos(nameField) == 0) return refuse(ImportRefusal::Other, notReadable);
    QStringList& fields = plan->fields;
    for (int i = 1; i <= source.FCount(); ++i) fields << source.FieldName(i).toUpper();

    // Every row read and every question answered before the register changes.
    std::vector<ImportRow>& rows = plan->rows;
    const QString suffix = importSuffix();
    QSet<QString> taken;  // the names this import adds, as the order PROJEKTE keys them
    const auto keyOf = [](const QString& name) { return platform::xbase::SeekKey(name.trimmed()); };
    const auto held = [&](const QString& name) {
        return taken.contains(keyOf(name)) || findProject(registerTable, name.trimmed());
    };
    // findProject sets the order again itself where this one did not take.
    (void)registerTable.SetOrder(QStringLiteral("PROJEKTE"));
    const std::uint32_t total = source.RecCount();
    std::uint32_t seen = 0;
    for (RecordWalk walk(source, RecordWalk::FromTop); walk.more(); walk.next()) {
        if (progress && total > 0 && !progress(int(++seen * 50 / total)))
            return refuse(ImportRefusal::Other, QStringLiteral("Der Vorgang wurde abgebrochen."));
        const QString n = source.FieldGet(nameField).textValue().trimmed();
        ImportRow row;
        row.name = n;
        row.base = n;
        bool duplicate = taken.contains(keyOf(n));
        QString registerDir;
        if (!duplicate && findProject(registerTable, n)) {
            duplicate = true;
            registerDir = registerTable.FieldGetTrim(QStringLiteral("Z_PFAD"));
        }
        if (duplicate) {
            const QString importDir = source.FieldGetTrim(QStringLiteral("Z_PFAD"));
            if (!askDuplicate || !askDuplicate(n, registerDir, importDir)) {
                ++plan->skipped;
                continue;
            }
            // No two projects of this import share a name.
            row.name = suffixedName(n, suffix, held);
            row.suffixAgreed = true;
        } else if (nameField == QLatin1String("P_NAME")) {
            row.name = source.FieldGet(nameField).textValue();  // a table copy's name as it was
        }
        // A name that can be no project's costs only its own row.
        if (const Status fits = checkImportedName(registerTable, row.name); !fits.ok()) {
            plan->refused << fits.message();
            continue;
        }
        for (const QString& f : fields) row.values[f] = source.FieldGet(f);
        taken.insert(keyOf(row.name));
        rows.push_back(std::move(row));
    }
    source.Close();
    result.outcome.skipped = plan->skipped + int(plan->refused.size());
    result.outcome.refused = plan->refused;
    return result;
}

ImportResult appendProjectImport(MyServer& registerTable, const ImportPlan& plan, const DuplicateQuestion& askDuplicate,
                                 const ArchiveProgress& progress) {
    ImportResult result;
    result.outcome.skipped = plan.skipped + int(plan.refused.size());
    result.outcome.refused = plan.refused;
    // Every refusal comes after the rows appended so far were taken back: none was imported.
    const auto refuse = [&](QString message) {
        result.refusal = ImportRefusal::Other;
        result.message = std::move(message);
        result.outcome.imported = 0;
        return result;
    };
    const QString failedText = QStringLiteral("Die Projektinformationen konnten nicht importiert werden.");
    const QStringList& fields = plan.fields;
    const std::vector<ImportRow>& rows = plan.rows;
    if (rows.empty()) return result;
    // What a kill leaves is found by the next start or import through this journal.
    Result<std::unique_ptr<ImportJournal>> journal = ImportJournal::begin(registerTable);
    if (!journal.ok()) return refuse(failedText + QStringLiteral("\r\n") + journal.message());
    // Append; on any failure take back what this import appended.
    std::vector<std::uint32_t> appended;
    const auto rollBack = [&] {
        // The row that failed is dropped, not written by the unlock; the register's lock goes.
        (void)registerTable.Refresh();
        (void)registerTable.Unlock();
        bool whole = true;
        for (const std::uint32_t recno : appended) {
            if (registerTable.GoTo(recno) && registerTable.RLock()) {
                whole = registerTable.Delete() && registerTable.Commit() && whole;
                // The deletion's result is what counts: the lock is ours to let go.
                (void)registerTable.Unlock();
            } else {
                whole = false;
            }
        }
        // Taken back whole: the journal has nothing left for the next start. Otherwise it stays
        // and the next start takes back the rest; the refusal is what the user is told now.
        if (whole) (void)(*journal)->finish();
    };
    const QString suffix = importSuffix();
    const auto held = [&](const QString& name) { return findProject(registerTable, name.trimmed()); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImportRow& row = rows[i];
        if (progress && !progress(50 + int((i + 1) * 50 / rows.size()))) {
            rollBack();
            return refuse(QStringLiteral("Der Vorgang wurde abgebrochen."));
        }
        // The name is looked at again and the row appended under the lock every adder takes:
        // another workstation may have made a project of that name since the rows were read.
        // One it took gets the question a name held before gets; the lock is let go while the
        // user answers, and the name looked at again under it afterwards.
        QString name = row.name;
        bool agreed = row.suffixAgreed;
        bool skip = false;
        for (;;) {
            if (const Status locked = lockProjectRegister(registerTable); !locked.ok()) {
                rollBack();
                return refuse(failedText + QStringLiteral("\r\n") + locked.message());
            }
            if (!held(name)) break;
            if (agreed) {
                name = suffixedName(row.base.isEmpty() ? name.trimmed() : row.base, suffix, held);
                break;
            }
            const QString registerDir = registerTable.FieldGetTrim(QStringLiteral("Z_PFAD"));
            (void)registerTable.Unlock();  // nothing is changed under it yet: a lock only to let go
            const auto incoming = row.values.find(QStringLiteral("Z_PFAD"));
            const QString importDir = incoming == row.values.end() ? QString() : incoming->second.textValue().trimmed();
            if (!askDuplicate ||
                !askDuplicate(row.base.isEmpty() ? name.trimmed() : row.base, registerDir, importDir)) {
                skip = true;
                break;
            }
            agreed = true;
        }
        if (skip) {
            ++result.outcome.skipped;
            continue;
        }
        // The rows were checked as read; a suffix put to a name now may make it too long. The CAD
        // side's reading is looked at here only, under the lock, where the rows this import
        // appended and another workstation's new projects are in the register.
        Status fits = name == row.name ? Status() : checkImportedName(registerTable, name);
        if (fits.ok()) fits = checkProjectKeyFreeIn(registerTable, name);
        if (!fits.ok()) {
            // This row stays out, named, and the others come.
            (void)registerTable.Unlock();
            result.outcome.refused << fits.message();
            ++result.outcome.skipped;
            continue;
        }
        const platform::Result<qint64> next = nextProjectNumber();
        if (!next.ok()) {
            rollBack();
            return refuse(failedText + QStringLiteral("\r\n") + next.message());
        }
        const qint64 number = *next;
        // On disk before the row: a kill from here on leaves what the journal names.
        const std::uint32_t expected = registerTable.RecCount() + 1;
        if (const Status noted = (*journal)->note(expected, number, name); !noted.ok()) {
            rollBack();
            return refuse(failedText + QStringLiteral("\r\n") + noted.message());
        }
        bool ok = number > 0 && registerTable.Append();
        if (ok) {
            appended.push_back(registerTable.RecNo());
            // Under the lock no one else appends; should the row stand elsewhere all the same,
            // the journal names where.
            if (registerTable.RecNo() != expected) ok = (*journal)->note(registerTable.RecNo(), number, name).ok();
        }
        ok = ok && registerTable.FieldPut(QStringLiteral("P_NR"), Value(double(number)));
        for (const QString& f : fields) {
            if (!ok) break;
            if (f != QLatin1String("P_NR") && registerTable.FieldPos(f) > 0) {
                if (f == QLatin1String("P_NAME")) continue;  // the name is set below
                ok = registerTable.FieldPut(f, row.values.at(f));
            }
        }
        ok = ok && registerTable.FieldPut(QStringLiteral("P_NAME"), name) && registerTable.SaveRecord() &&
             registerTable.Commit();
        if (!ok) {
            const QString error = registerTable.ErrorText();
            rollBack();
            return refuse(failedText + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error));
        }
        (void)registerTable.Unlock();
        ++result.outcome.imported;
    }
    if (const Status done = (*journal)->finish(); !done.ok()) {
        // The rows are whole and saved; a journal that stays would have the next start take them
        // back, so the import is undone rather than left to that.
        rollBack();
        return refuse(failedText + QStringLiteral("\r\n") + done.message());
    }
    // The order the explorer reads by; findProject sets it again where this did not take.
    (void)registerTable.SetOrder(QStringLiteral("PROJEKTE"));
    return result;
}

ImportResult importProjects(MyServer& registerTable, const QString& chosen, const DuplicateQuestion& askDuplicate,
                            const ArchiveProgress& progress) {
    // What an import killed before left is taken back first, so that its rows are no names to ask about.
    const Result<QString> earlier = takeBackUnfinishedImports(registerTable);
    if (!earlier.ok()) {
        ImportResult refused;
        refused.refusal = ImportRefusal::Other;
        refused.message =
            QStringLiteral("Die Projektinformationen konnten nicht importiert werden.\r\n") + earlier.message();
        return refused;
    }
    ImportPlan plan;
    ImportResult read = readProjectImport(registerTable, chosen, askDuplicate, progress, &plan);
    read.takenBack = *earlier;
    if (!read.ok()) return read;
    ImportResult appended = appendProjectImport(registerTable, plan, askDuplicate, progress);
    appended.takenBack = *earlier;
    return appended;
}

}  // namespace marovelion
