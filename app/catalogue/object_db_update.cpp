#include "app/catalogue/object_db_update.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_code_update.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/data_dictionary.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/reorganisation.h"
#include "app/core/startup/wdlg_update_objekt_dbs.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/value.h"
#include "platform/xbase/seek_key.h"

#include <algorithm>
#include <memory>

namespace marovelion {

using platform::xbase::FieldDef;
using platform::xbase::Structure;
using platform::xbase::Value;

namespace {

bool isAltCode(const QString& name) {
    return name.trimmed().toUpper() == catalogue::kAltCode;
}

// A master value the profile's field cannot hold leaves the profile's value as it was and is
// logged: the update goes on with the other fields.
void putField(MyServer& profile, const QString& name, const Value& value) {
    if (profile.FieldPos(name) > 0 && !isAltCode(name) && !profile.FieldPut(name, value))
        LOGGING(QStringLiteral("Objektprofil %1: %2 %3 nicht übernommen: %4")
                    .arg(profile.FullPath(), profile.FieldGetTrim(catalogue::kCodeNr).trimmed(), name,
                         profile.ErrorText()));
}

// The master fields of which the profile table has no field whose name begins with theirs
// (the look-up of ADIFF on two structures).
Structure missingMasterFields(const Structure& master, const Structure& profile) {
    Structure result;
    for (const FieldDef& m : master) {
        const QString name = m.name.trimmed().toUpper();
        const bool present = std::any_of(profile.begin(), profile.end(), [&](const FieldDef& p) {
            return p.name.trimmed().toUpper().startsWith(name);
        });
        if (!present)
            result.push_back(m);
    }
    return result;
}

void logProfile(const QString& file, const QString& text) {
    LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(" ") + text);
}

// The table's files: its memo and index file where they exist, and the DBF, last: a table
// moved into place can be opened only once its memo and index are there.
QStringList tableFiles(const QString& base, bool withMissing) {
    QStringList files;
    for (const char* ext : {".FPT", ".CDX", ".DBF"}) {
        const QString name = base + QLatin1String(ext);
        if (withMissing || platform::fs::exists(name))
            files << name;
    }
    return files;
}

// Moves the files of `from` to the names of `to` (same extensions), all or none: a failed move
// puts the ones already moved back.
platform::Status moveTable(const QString& from, const QString& to) {
    QStringList moved;
    for (const QString& source : tableFiles(from, false)) {
        const QString target = to + source.mid(from.size());
        const platform::Status s = platform::fs::renameFile(source, target);
        if (!s.ok()) {
            for (const QString& done : moved)
                // Names that were the table's own a moment ago: putting them back fails only with the directory gone.
                (void)platform::fs::renameFile(to + done.mid(from.size()), done);
            return s;
        }
        moved << source;
    }
    return {};
}

// Rebuilds the profile table with the master's fields followed by its own. The new table is
// built and filled from "tmp.dbf" under a name of its own and only then takes the profile's
// place, so that a failure at any step leaves the profile's files as they were (and is
// logged). Answers the profile open again, exclusively after a rebuild; `reopened` tells
// whether it is another object than the one handed in.
std::unique_ptr<MyServer> upgradeStructure(std::unique_ptr<MyServer> profile, const QString& file,
                                           const Structure& master, bool& reopened) {
    if (!profile->CopyDB(QStringLiteral("tmp.dbf"))) {
        logProfile(file, QStringLiteral("nicht kopiert: ") + profile->ErrorText());
        return profile;
    }
    Structure target = master;
    for (const FieldDef& own : GETNEWFIELDS(profile->DbStruct(), master))
        target.push_back(own);
    const QString building = file + QStringLiteral("_UPD");
    const QString kept = file + QStringLiteral("_OLD");
    // A name of our own: what a killed update left under it is remade.
    const platform::Status created = platform::xbase::Table::create(building + QStringLiteral(".DBF"), target,
                                                                    platform::xbase::Table::CreateMode::Replace);
    if (!created.ok()) {
        logProfile(file, QStringLiteral("nicht angelegt: ") + created.message());
        return profile;
    }
    const auto dropBuilding = [&] {
        for (const QString& f : tableFiles(building, false))
            // A name of our own that is never opened: what stays makes no clash, the next update builds anew.
            (void)platform::fs::deleteFile(f);
    };
    {
        MyServer copy(QStringLiteral("tmp.dbf"), true, true, QStringLiteral("DBFCDX"));
        MyServer rebuilt(building, false, false, QStringLiteral("DBFCDX"));
        const bool filled = copy.Used() && rebuilt.Used() && rebuilt.AppendDB(copy) &&
                            rebuilt.RecCount() == copy.RecCount();
        if (!filled) {
            logProfile(file, QStringLiteral(": tmp.dbf nicht übernommen: ") +
                                 (rebuilt.Used() ? rebuilt.ErrorText() : copy.ErrorText()));
            rebuilt.Close();
            copy.Close();
            dropBuilding();
            return profile;
        }
        rebuilt.Close();
        copy.Close();
    }
    profile->Close();
    profile.reset();
    reopened = true;
    // A rename would pull the file from under another workstation that has the table open: the
    // swap runs with the table had exclusively, the open handed on as the hold over the renames.
    platform::Status swapped;
    platform::Result<platform::xbase::TableHold> hold{platform::xbase::TableHold()};
    {
        MyServer alone(file, false, false, QStringLiteral("DBFCDX"));
        if (!alone.Used())
            swapped = platform::Status::failure(alone.ErrorText());
        else if (hold = alone.CloseKeepingHold(); !hold.ok())
            swapped = hold.status();
        alone.Close();
    }
    if (swapped.ok())
        swapped = moveTable(file, kept);
    if (swapped.ok()) {
        swapped = moveTable(building, file);
        if (!swapped.ok())
            // Names that were the profile's own a moment ago: putting it back fails only with the directory gone.
            (void)moveTable(kept, file);
    }
    if (hold.ok())
        hold.value().release();
    if (!swapped.ok()) {
        logProfile(file, QStringLiteral("nicht ersetzt: ") + swapped.message());
        dropBuilding();
        return std::make_unique<MyServer>(file, true, false, QStringLiteral("DBFCDX"));
    }
    for (const QString& f : tableFiles(kept, false))
        // The old table under a name of our own is never opened: what stays only takes room.
        (void)platform::fs::deleteFile(f);
    return std::make_unique<MyServer>(file, false, false, QStringLiteral("DBFCDX"));
}

void updateProfile(MyServer& master, dbCodeUpdate& codes, const QString& file, UpdateProgress& report) {
    auto profile = std::make_unique<MyServer>(file, true, false, QStringLiteral("DBFCDX"));
    if (!profile->Used()) {
        LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(" nicht geöffnet: ") + profile->ErrorText());
        return;
    }
    profile->SuspendNotification();
    const bool release14 = profile->FieldPos(catalogue::kAltCode) == 0;
    const Structure masterStructure = master.DbStruct();
    const Structure profileStructure = profile->DbStruct();
    // A table with fewer fields than the master is upgraded; so is a release-14 table of any
    // size, since without ALT_CODE none of its designations could be found under its old code
    // and every one would be added a second time.
    const bool upgrade = masterStructure.size() > profileStructure.size() || release14;
    const Structure newFields = upgrade ? missingMasterFields(masterStructure, profileStructure) : Structure();
    if (upgrade) {
        bool reopened = false;
        profile = upgradeStructure(std::move(profile), file, masterStructure, reopened);
        if (!profile->Used()) {
            logProfile(file, QStringLiteral("nicht geöffnet: ") + profile->ErrorText());
            return;
        }
        if (reopened)
            profile->SuspendNotification();
    }
    const bool hasAltCode = profile->FieldPos(catalogue::kAltCode) > 0;
    profile->GoTop();
    if (release14 && hasAltCode) {
        for (RecordWalk walk(*profile, RecordWalk::FromTop); walk.more(); walk.next()) {
            if (!profile->FieldPut(catalogue::kAltCode, profile->FieldGet(catalogue::kCodeNr)) ||
                !profile->SaveRecord()) {
                logProfile(file, QStringLiteral("ALT_CODE nicht gesetzt: ") + profile->ErrorText());
                profile->Refresh();
            }
        }
    }
    for (const auto& order : catalogue::catalogueOrders(profile->DbStruct()))
        if (!profile->CreateOrder(order.name, QString(), order.keyExpression))
            LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(": Index ") + order.name +
                    QStringLiteral(" nicht erstellt: ") + profile->ErrorText());
    profile->SetOrder(catalogue::kCodeNr);
    profile->GoTop();

    int j = 0;
    for (RecordWalk walk(master, RecordWalk::FromTop); walk.more(); walk.next()) {
        ++j;
        report.setLowerText(master.FieldGetTrim(catalogue::kTypus));
        report.updateLower(j);
        const QString code = catalogue::lookupCode(master.FieldGetTrim(catalogue::kCodeNr));
        bool found = false;
        if (release14) {
            // Exact look-ups: "1.1" must not land on "1.10".
            const QString oldCode = codes.OldCode(code);
            if (!oldCode.isEmpty() && hasAltCode) {
                profile->SetOrder(QStringLiteral("alt_code"));
                found = profile->SeekExact(Value(platform::xbase::SeekKey(oldCode)));
                const std::uint32_t rec = profile->RecNo();
                profile->SetOrder(catalogue::kCodeNr);
                if (found)
                    profile->GoTo(rec);
            }
        } else {
            found = profile->SeekExact(Value(code));
        }
        bool copyAll = true;
        if (found)
            copyAll = !profile->FieldGet(catalogue::kUserMod).logicalValue();
        else
            profile->Append();
        if (copyAll)
            for (int p = 1; p <= master.FCount(); ++p)
                putField(*profile, master.FieldName(p), master.FieldGet(p));
        for (const FieldDef& f : newFields)
            putField(*profile, f.name, master.FieldGet(f.name));
        profile->SaveRecord();
    }
    profile->ResetNotification();
    profile->Close();
}

}  // namespace

platform::Status UPDATEOBJEKTDBS(UpdateProgress* progress) {
    MyServer master(catalogue::kMasterTable);
    if (!master.Used()) {
        LOGGING(QStringLiteral("KVNT nicht geöffnet: ") + master.ErrorText());
        return platform::Status::failure(QStringLiteral("Der Objektkatalog KVNT kann nicht geöffnet werden: ") +
                                         master.ErrorText());
    }
    UpdateProgress silent;
    std::unique_ptr<UpdateProgress> dialog = progress ? nullptr : makeUpdateProgressDialog();
    UpdateProgress& report = progress ? *progress : dialog ? *dialog : silent;
    dbObjProf profiles;
    report.setUpperTotal(profiles.Used() ? static_cast<int>(profiles.Count()) : 0);
    report.setLowerTotal(static_cast<int>(master.RecCount()));
    profiles.GoTop();
    master.GoTop();
    master.SuspendNotification();
    dbCodeUpdate codes;
    codes.SetOrder(QStringLiteral("CODE_MRV"));
    if (profiles.Used() && !profiles.EoF()) {
        report.show();
        int i = 0;
        for (RecordWalk walk(profiles, RecordWalk::FromTop); walk.more(); walk.next()) {
            ++i;
            report.setUpperText(profiles.FieldGetTrim("PNAME"));
            report.updateUpper(i);
            const QString file = profiles.FieldGetTrim("DATEI").trimmed();
            if (!file.isEmpty())
                updateProfile(master, codes, file, report);
        }
    }
    report.close();
    master.ResetNotification();
    master.Close();
    codes.Close();
    profiles.Close();
    if (platform::fs::exists(QStringLiteral("TMP.NTX")))
        // A scratch index of the update, never opened again.
        (void)platform::fs::deleteFile(QStringLiteral("TMP.NTX"));
    return {};
}

void CHKUPDATEOBJEKTDBS(UpdateProgress* progress) {
    if (!platform::fs::exists(WorkDir() + QStringLiteral("UPDATE.INI")))
        return;
    // An update that could not run keeps its marker: the next start tries again, and nothing
    // asks for the indexes to go.
    if (const platform::Status updated = UPDATEOBJEKTDBS(progress); !updated.ok()) {
        LOGGING(QStringLiteral("Update der Objektdatenbanken nicht ausgeführt, UPDATE.INI bleibt: ") +
                updated.message());
        platform::gui::WarningBox(nullptr, QStringLiteral("Update der Objektdatenbanken"),
                                  QStringLiteral("Ich konnte die Objektprofile nicht aktualisieren!\r\n") +
                                      updated.message() +
                                      QStringLiteral("\r\nDas Update wird beim nächsten Programmstart wiederholt."));
        return;
    }
    // A marker that stays runs the update once more at the next start, which changes nothing
    // the first one did.
    (void)platform::fs::deleteFile(QStringLiteral("UPDATE.INI"));
    if (const platform::Status asked = WriteReorgRequest(); !asked.ok())
        LOGGING(QStringLiteral("Update der Objektdatenbanken: ") + asked.message());
}

Value ADIFF(const Value& first, const Value& second) {
    std::vector<Value> result;
    const auto firstText = [](const Value& v) { return v.isArray() && !v.items().empty() ? v.items()[0] : v; };
    for (const Value& element : first.items()) {
        bool present = false;
        if (element.isArray()) {
            const QString key = firstText(element).textValue();
            for (const Value& other : second.items())
                if (other.isArray() && !other.items().empty() && other.items()[0].isText() &&
                    other.items()[0].textValue().startsWith(key)) {
                    present = true;
                    break;
                }
        } else {
            for (const Value& other : second.items())
                if (other.type() == element.type() && other.toDisplayText() == element.toDisplayText()) {
                    present = true;
                    break;
                }
        }
        if (!present)
            result.push_back(element);
    }
    return Value::array(std::move(result));
}

}  // namespace marovelion
