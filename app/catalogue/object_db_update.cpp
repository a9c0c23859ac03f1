#include "app/catalogue/object_db_update.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_code_update.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/catalogue/update_marker_claim.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/data_dictionary.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/reorganisation.h"
#include "app/core/startup/wdlg_update_objekt_dbs.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_swap.h"
#include "platform/xbase/value.h"

#include <algorithm>
#include <memory>

namespace marovelion {

using platform::xbase::FieldDef;
using platform::xbase::Structure;
using platform::xbase::Value;

namespace {

bool isAltCode(const QString& name) { return name.trimmed().toUpper() == catalogue::kAltCode; }

// A master value the profile's field cannot hold leaves the profile's value as it was and is
// logged: the update goes on with the other fields.
void putField(MyServer& profile, const QString& name, const Value& value) {
    if (profile.FieldPos(name) > 0 && !isAltCode(name) && !profile.FieldPut(name, value))
        LOGGING(QStringLiteral("Objektprofil %1: %2 %3 nicht übernommen: %4")
                    .arg(profile.FullPath(), profile.FieldGetTrim(catalogue::kCodeNr).trimmed(), name,
                         profile.ErrorText()));
}

// Deleted records are seen while it lives, as they were hidden or not before it.
class DeletedRecordsShown {
public:
    DeletedRecordsShown() : hidden_(platform::xbase::Table::hideDeleted()) {
        platform::xbase::Table::setHideDeleted(false);
    }
    ~DeletedRecordsShown() { platform::xbase::Table::setHideDeleted(hidden_); }
    DeletedRecordsShown(const DeletedRecordsShown&) = delete;
    DeletedRecordsShown& operator=(const DeletedRecordsShown&) = delete;

private:
    bool hidden_;
};

void logProfile(const QString& file, const QString& text) {
    LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(" ") + text);
}

// Rebuilds the profile table with the master's fields followed by its own. The profile is had
// exclusively from the first step to the last, so that another workstation running the same
// update waits for its turn and the table built under the name of ours is nobody else's; the
// new table is filled from the profile and takes its place through the engine's swap, so that
// a failure or a kill at any step leaves the old table or the new one whole (and is logged).
// Answers the profile open again, exclusively after a rebuild; `reopened` tells whether it is
// another object than the one handed in, `why` the reason of a rebuild that did not happen.
std::unique_ptr<MyServer> upgradeStructure(std::unique_ptr<MyServer> profile, const QString& file,
                                           const Structure& master, bool& reopened, QString& why) {
    Structure target = master;
    for (const FieldDef& own : GETNEWFIELDS(profile->DbStruct(), master)) target.push_back(own);
    profile->Close();
    profile.reset();
    reopened = true;
    const auto shared = [&] { return std::make_unique<MyServer>(file, true, false, QStringLiteral("DBFCDX")); };
    auto alone = std::make_unique<MyServer>(file, false, false, QStringLiteral("DBFCDX"));
    if (!alone->Used()) {
        why = alone->ErrorText();
        logProfile(file, QStringLiteral("nicht ersetzt: ") + why);
        return shared();
    }
    const QString building = file + QStringLiteral("_UPD");
    // A name of our own that is never opened: what stays makes no clash, the next update builds anew.
    const auto dropBuilding = [&] { platform::xbase::dropNewSet(building); };
    // A name of our own, used only with the profile held: what a killed update left under it is remade.
    const platform::Status created = platform::xbase::Table::create(building + QStringLiteral(".DBF"), target,
                                                                    platform::xbase::Table::CreateMode::Replace);
    if (!created.ok()) {
        why = created.message();
        logProfile(file, QStringLiteral("nicht angelegt: ") + why);
        alone->Close();
        return shared();
    }
    {
        // Every record goes over, the deleted ones with their mark: a copy of the visible ones
        // only would never match the profile's count, and the profile would never get its fields.
        const DeletedRecordsShown everyRecord;
        MyServer rebuilt(building, false, false, QStringLiteral("DBFCDX"));
        bool filled = rebuilt.Used() && rebuilt.AppendDB(*alone);
        if (filled && rebuilt.RecCount() != alone->RecCount()) {
            filled = false;
            why = QStringLiteral("%1 von %2 Sätzen übernommen")
                      .arg(QString::number(rebuilt.RecCount()), QString::number(alone->RecCount()));
        }
        // A release-14 profile gets its old codes in ALT_CODE before the swap, so that the table
        // under its name is either the old one or one that holds them all: a kill between the
        // swap and the merge leaves no profile whose old codes are lost.
        if (filled && alone->FieldPos(catalogue::kAltCode) == 0 && rebuilt.FieldPos(catalogue::kAltCode) > 0)
            for (RecordWalk walk(rebuilt, RecordWalk::FromTop); filled && walk.more(); walk.next())
                filled =
                    rebuilt.FieldPut(catalogue::kAltCode, rebuilt.FieldGet(catalogue::kCodeNr)) && rebuilt.SaveRecord();
        // The new table brings its index: an index file made anew in the profile's place could be
        // cut off halfway, and a profile with a broken index does not open.
        for (const auto& order : catalogue::catalogueOrders(target))
            filled = filled && rebuilt.CreateOrder(order.name, QString(), order.keyExpression);
        if (!filled) {
            if (why.isEmpty()) why = rebuilt.Used() ? rebuilt.ErrorText() : alone->ErrorText();
            if (why.isEmpty()) why = QStringLiteral("Die Tabelle konnte nicht umgebaut werden.");
            logProfile(file, QStringLiteral("nicht übernommen: ") + why);
            rebuilt.Close();
            alone->Close();
            dropBuilding();
            return shared();
        }
        rebuilt.Close();
    }
    // The exclusive open is handed on as the hold over the swap: no moment in which another
    // workstation could open the table.
    platform::Result<platform::xbase::TableHold> hold = alone->CloseKeepingHold();
    alone->Close();
    platform::Status swapped = hold.status();
    if (hold.ok()) {
        swapped = platform::xbase::replaceTableFiles(file, building, *hold);
        hold.value().release();
    }
    if (!swapped.ok()) {
        why = swapped.message();
        logProfile(file, QStringLiteral("nicht ersetzt: ") + why);
        dropBuilding();
        return shared();
    }
    return std::make_unique<MyServer>(file, false, false, QStringLiteral("DBFCDX"));
}

// Works one profile. Answers why the profile waits for a later update (left as it was, or
// merged without the rebuild that brings the master's new fields), or an empty text when it was
// worked whole or has no table to work on.
QString updateProfile(MyServer& master, dbCodeUpdate& codes, const QString& file, UpdateProgress& report) {
    auto profile = std::make_unique<MyServer>(file, true, false, QStringLiteral("DBFCDX"));
    if (!profile->Used()) {
        LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(" nicht geöffnet: ") + profile->ErrorText());
        // A table that is there but does not open now (had exclusively elsewhere, say) is
        // worked by a later start; one that is not there has nothing to wait for.
        return platform::fs::exists(file + QStringLiteral(".DBF")) ? profile->ErrorText() : QString();
    }
    const bool release14 = profile->FieldPos(catalogue::kAltCode) == 0;
    // A release-14 profile is matched through the code conversion: without it none of its
    // designations would be found and the whole catalogue would be added beside them.
    if (release14 && !codes.Used()) {
        profile->Close();
        const QString why = QStringLiteral("Die Codetabelle KV_CODE.DBF fehlt oder kann nicht geöffnet werden.");
        logProfile(file, QStringLiteral("nicht aktualisiert: ") + why);
        return why;
    }
    profile->SuspendNotification();
    const Structure masterStructure = master.DbStruct();
    const Structure profileStructure = profile->DbStruct();
    // A table with fewer fields than the master is upgraded; so is a release-14 table of any
    // size, since without ALT_CODE none of its designations could be found under its old code
    // and every one would be added a second time.
    const bool upgrade = masterStructure.size() > profileStructure.size() || release14;
    // New to the profile is a master field of whose name it has no field: a field whose name
    // only begins with it ("NEUFELDALT" for "NEUFELD") is another field.
    const Structure newFields = upgrade ? GETNEWFIELDS(masterStructure, profileStructure) : Structure();
    // A profile merged without its rebuild (another workstation has it open) lacks the master's
    // new fields: the marker stays for it, so that a later start rebuilds it and fills them.
    QString leftForLater;
    if (upgrade) {
        bool reopened = false;
        QString why;
        profile = upgradeStructure(std::move(profile), file, masterStructure, reopened, why);
        if (!profile->Used()) {
            logProfile(file, QStringLiteral("nicht geöffnet: ") + profile->ErrorText());
            return profile->ErrorText();
        }
        if (reopened) profile->SuspendNotification();
        // The same: a release-14 profile that did not get ALT_CODE stays as it is until its
        // rebuild can run.
        if (release14 && profile->FieldPos(catalogue::kAltCode) == 0) {
            profile->ResetNotification();
            profile->Close();
            logProfile(file, QStringLiteral("nicht aktualisiert, wartet auf den Umbau: ") + why);
            return why.isEmpty() ? QStringLiteral("Die Tabelle konnte nicht umgebaut werden.") : why;
        }
        if (!why.isEmpty()) leftForLater = QStringLiteral("ohne die neuen Felder aktualisiert: ") + why;
    }
    const bool hasAltCode = profile->FieldPos(catalogue::kAltCode) > 0;
    profile->GoTop();
    for (const auto& order : catalogue::catalogueOrders(profile->DbStruct()))
        if (!profile->CreateOrder(order.name, QString(), order.keyExpression))
            LOGGING(QStringLiteral("Objektprofil ") + file + QStringLiteral(": Index ") + order.name +
                    QStringLiteral(" nicht erstellt: ") + profile->ErrorText());
    profile->SetOrder(catalogue::kCodeNr);
    profile->GoTop();

    int j = 0;
    QStringList unwritten;
    RecordWalk walk(master, RecordWalk::FromTop);
    for (; walk.more(); walk.next()) {
        ++j;
        report.setLowerText(master.FieldGetTrim(catalogue::kTypus));
        report.updateLower(j);
        const QString code = catalogue::lookupCode(master.FieldGetTrim(catalogue::kCodeNr));
        // A release-14 profile is matched by the old code alone. Any other profile by the
        // current code, and where it has none under it, by the old code on a record that still
        // stands under its old code (CODE_NR equal to ALT_CODE): a release-14 record that an
        // earlier, cut-off update did not move yet, or that its user changed and kept.
        bool found = !release14 && profile->SeekExact(Value(code));
        if (!found && hasAltCode) {
            // Exact look-ups: "1.1" must not land on "1.10".
            const QString oldCode = codes.OldCode(code);
            if (!oldCode.isEmpty()) {
                profile->SetOrder(QStringLiteral("alt_code"));
                found = profile->SeekExact(Value(platform::xbase::SeekKey(oldCode)));
                const std::uint32_t rec = profile->RecNo();
                profile->SetOrder(catalogue::kCodeNr);
                if (found) profile->GoTo(rec);
                if (found && !release14)
                    found = platform::xbase::SeekKey(profile->FieldGetTrim(catalogue::kCodeNr)) ==
                            platform::xbase::SeekKey(profile->FieldGetTrim(catalogue::kAltCode));
            }
        }
        bool copyAll = true;
        if (found) {
            copyAll = !profile->FieldGet(catalogue::kUserMod).logicalValue();
        } else if (!profile->Append()) {
            logProfile(file, code + QStringLiteral(" nicht angefügt: ") + profile->ErrorText());
            unwritten << code;
            continue;
        }
        if (copyAll)
            for (int p = 1; p <= master.FCount(); ++p) putField(*profile, master.FieldName(p), master.FieldGet(p));
        for (const FieldDef& f : newFields) putField(*profile, f.name, master.FieldGet(f.name));
        if (!profile->SaveRecord()) {
            logProfile(file, code + QStringLiteral(" nicht gespeichert: ") + profile->ErrorText());
            profile->Refresh();
            unwritten << code;
        }
    }
    profile->ResetNotification();
    profile->Close();
    // The designations behind a break of the master's walk (a damaged index) did not reach the
    // profile: it is the next start's to merge, as one not written.
    if (walk.cutShort()) {
        const QString unread = QStringLiteral("Der Objektkatalog KVNT kann nicht bis zu seinem Ende gelesen werden: ") +
                               master.ErrorText();
        logProfile(file, QStringLiteral("nicht vollständig aktualisiert: ") + unread);
        leftForLater = leftForLater.isEmpty() ? unread : leftForLater + QStringLiteral("; ") + unread;
    }
    // A designation not written (its record held at another workstation, say) is the next
    // start's to merge: the whole merge again, which changes nothing it wrote now.
    if (!unwritten.isEmpty()) {
        const QString notWritten = QStringLiteral("%1 Objekte nicht gespeichert (%2)")
                                       .arg(QString::number(unwritten.size()), unwritten.join(QStringLiteral(", ")));
        return leftForLater.isEmpty() ? notWritten : leftForLater + QStringLiteral("; ") + notWritten;
    }
    return leftForLater;
}

}  // namespace

platform::Status UPDATEOBJEKTDBS(UpdateProgress* progress, QStringList* waiting) {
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
        RecordWalk walk(profiles, RecordWalk::FromTop);
        for (; walk.more(); walk.next()) {
            ++i;
            report.setUpperText(profiles.FieldGetTrim("PNAME"));
            report.updateUpper(i);
            const QString file = profiles.FieldGetTrim("DATEI").trimmed();
            if (file.isEmpty()) continue;
            if (const QString why = updateProfile(master, codes, file, report); !why.isEmpty() && waiting)
                waiting->append(QStringLiteral("%1 (%2): %3").arg(profiles.FieldGetTrim("PNAME"), file, why));
        }
        // The profiles behind a break of the list's walk were not updated: the marker stays for them.
        if (walk.cutShort() && waiting)
            waiting->append(
                QStringLiteral("Die Liste der Objektprofile kann nicht bis zu ihrem Ende gelesen werden: ") +
                profiles.ErrorText());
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
    if (!platform::fs::exists(WorkDir() + QStringLiteral("UPDATE.INI"))) return;
    // One workstation at a time: the marker is the update's claim, and a workstation that
    // finds it claimed waits until the other one is done, then looks again (the other deletes
    // the marker when it leaves nothing for later).
    UpdateMarkerClaim claim(WorkDir() + QStringLiteral("UPDATE.INI"));
    // One report for the wait and the run: the progress dialog tells what the start waits for,
    // and keeps repainting while it does (the wait may last minutes).
    std::unique_ptr<UpdateProgress> dialog = progress ? nullptr : makeUpdateProgressDialog();
    if (dialog) progress = dialog.get();
    if (claim.state() == UpdateMarkerClaim::State::HeldByOther) {
        const QString waitText =
            QStringLiteral("Ein anderer Arbeitsplatz aktualisiert die Objektprofile, ich warte...");
        LOGGING(QStringLiteral("Update der Objektdatenbanken: ") + waitText);
        if (progress) {
            progress->statusText(waitText);
            progress->waiting(waitText);
        }
        claim.waitForOther([progress] {
            if (progress) progress->keepAlive();
        });
    }
    switch (claim.state()) {
    case UpdateMarkerClaim::State::Gone: return;  // another workstation ran the update meanwhile
    case UpdateMarkerClaim::State::HeldByOther:
        if (progress) progress->close();
        LOGGING(
            QStringLiteral("Update der Objektdatenbanken: ein anderer Arbeitsplatz aktualisiert die "
                           "Objektprofile noch; das Update bleibt ihm überlassen."));
        platform::gui::WarningBox(nullptr, QStringLiteral("Update der Objektdatenbanken"),
                                  QStringLiteral("Ein anderer Arbeitsplatz aktualisiert gerade die Objektprofile.\r\n"
                                                 "Das Update wird beim nächsten Programmstart geprüft."));
        return;
    case UpdateMarkerClaim::State::Held:
    case UpdateMarkerClaim::State::Unclaimed: break;
    }
    // An update that could not run keeps its marker: the next start tries again, and nothing
    // asks for the indexes to go.
    QStringList waiting;
    if (const platform::Status updated = UPDATEOBJEKTDBS(progress, &waiting); !updated.ok()) {
        if (progress) progress->close();
        LOGGING(QStringLiteral("Update der Objektdatenbanken nicht ausgeführt, UPDATE.INI bleibt: ") +
                updated.message());
        platform::gui::WarningBox(nullptr, QStringLiteral("Update der Objektdatenbanken"),
                                  QStringLiteral("Ich konnte die Objektprofile nicht aktualisieren!\r\n") +
                                      updated.message() +
                                      QStringLiteral("\r\nDas Update wird beim nächsten Programmstart wiederholt."));
        return;
    }
    if (!waiting.isEmpty()) {
        // The profiles worked are done; those left as they were are worked by the next start,
        // which runs the whole update again (and changes nothing it did now).
        LOGGING(QStringLiteral("Update der Objektdatenbanken: UPDATE.INI bleibt für ") +
                waiting.join(QStringLiteral("; ")));
        platform::gui::WarningBox(
            nullptr, QStringLiteral("Update der Objektdatenbanken"),
            QStringLiteral("Diese Objektprofile konnte ich nicht vollständig aktualisieren:\r\n") +
                waiting.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\nIhr Update wird beim nächsten Programmstart wiederholt."));
    } else if (!claim.removeMarker()) {
        // A marker that stays runs the update once more at the next start, which changes
        // nothing the first one did.
        LOGGING(QStringLiteral("Update der Objektdatenbanken: UPDATE.INI konnte nicht gelöscht werden"));
    }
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
        if (!present) result.push_back(element);
    }
    return Value::array(std::move(result));
}

}  // namespace marovelion
