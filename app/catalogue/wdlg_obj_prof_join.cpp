#include "app/catalogue/wdlg_obj_prof_join.h"

#include "app/catalogue/db_obj_verw.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/seek_key.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <map>
#include <vector>

namespace marovelion {

using platform::Status;
using platform::xbase::Value;

wdlgObjProfJoin_Gen::wdlgObjProfJoin_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgObjProfJoin")) {
    setWindowTitle(QStringLiteral("Objektprofile abgleichen"));
    setLayoutSize(316, 170);
    oDCLSTQUELLPROFIL = place(new QListWidget(this), 100, QStringLiteral("LSTQUELLPROFIL"), 12, 24, 140, 92);
    oDCLSTZIELPROFIL = place(new QListWidget(this), 101, QStringLiteral("LSTZIELPROFIL"), 164, 24, 140, 92);
    oDCFTQUELLE = place(new QLabel(QStringLiteral("Daten kopieren aus Profil"), this), 102, QStringLiteral("FTQUELLE"),
                        12, 12, 140, 8);
    oDCFTZIEL = place(new QLabel(QStringLiteral("Daten einfügen in Profil"), this), 103, QStringLiteral("FTZIEL"), 164,
                      12, 140, 8);
    oDCCHKUSERMOD = place(
        new QCheckBox(QStringLiteral("Bei vorhandenen Festsetzungen Benutzeränderungen aus dem Quellprofil übernehmen"),
                      this),
        104, QStringLiteral("CHKUSERMOD"), 12, 122, 292, 10);
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), this), 105, QStringLiteral("PBOK"), 196, 150, 52, 14);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 106, QStringLiteral("PBCANCEL"), 252, 150, 52, 14);
    oDCGB1 = place(new QGroupBox(this), 107, QStringLiteral("GB1"), 6, 4, 304, 134);
    oDCPROGBJOIN = place(new QProgressBar(this), 108, QStringLiteral("PROGBJOIN"), 12, 152, 178, 10);
    oDCGB1->lower();
    RegisterDynControl(oDCLSTQUELLPROFIL, QStringLiteral("HEIGHT"));
    RegisterDynControl(oDCLSTZIELPROFIL, QStringLiteral("WIDTH_AND_HEIGHT"));
    RegisterDynControl(oDCCHKUSERMOD, QStringLiteral("Y"));
    RegisterDynControl(oCCPBOK, QStringLiteral("X_AND_Y"));
    RegisterDynControl(oCCPBCANCEL, QStringLiteral("X_AND_Y"));
    RegisterDynControl(oDCGB1, QStringLiteral("WIDTH_AND_HEIGHT"));
}

wdlgObjProfJoin::wdlgObjProfJoin(QWidget* owner, MyServer& profiles) : wdlgObjProfJoin_Gen(owner), profiles_(profiles) {
    INIT();
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCANCEL(); });
    for (QListWidget* list : {oDCLSTQUELLPROFIL, oDCLSTZIELPROFIL})
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { ListBoxSelect(); });
}

void wdlgObjProfJoin::INIT() {
    oCCPBOK->setEnabled(false);
    INITLISTBOX();
}

void wdlgObjProfJoin::INITLISTBOX() {
    for (QListWidget* list : {oDCLSTQUELLPROFIL, oDCLSTZIELPROFIL}) {
        profiles_.GoTop();
        for (RecordWalk walk(profiles_); walk.more(); walk.next()) {
            auto* item = new QListWidgetItem(profiles_.FieldGetTrim("PNAME"), list);
            item->setData(Qt::UserRole, profiles_.FieldGetTrim("DATEI"));
        }
    }
    profiles_.GoTop();
}

void wdlgObjProfJoin::ListBoxSelect() {
    const QListWidgetItem* source = oDCLSTQUELLPROFIL->currentItem();
    const QListWidgetItem* target = oDCLSTZIELPROFIL->currentItem();
    const bool selected = source && target && source->isSelected() && target->isSelected();
    oCCPBOK->setEnabled(selected && !source->text().isEmpty() && !target->text().isEmpty() &&
                        source->text() != target->text());
}

void wdlgObjProfJoin::PBCANCEL() { EndDialog(2); }

void wdlgObjProfJoin::PBOK() {
    oCCPBOK->setEnabled(false);
    oCCPBCANCEL->setEnabled(false);
    oDCPROGBJOIN->setRange(0, 100);
    oDCPROGBJOIN->setValue(0);
    const Status joined =
        joinObjectProfiles(oDCLSTQUELLPROFIL->currentItem()->data(Qt::UserRole).toString(),
                           oDCLSTZIELPROFIL->currentItem()->data(Qt::UserRole).toString(), oDCCHKUSERMOD->isChecked(),
                           [this](int percent) { oDCPROGBJOIN->setValue(percent); });
    oCCPBCANCEL->setEnabled(true);
    if (!joined.ok()) {
        // The box's loop may serve a call that closes the owner's window, which takes the dialog along.
        const QPointer<wdlgObjProfJoin> self(this);
        platform::gui::ModalSeam::instance().messageBox(this, windowTitle(), joined.message(),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        if (!self) return;
        ListBoxSelect();
        return;
    }
    oDCLSTQUELLPROFIL->clear();
    oDCLSTZIELPROFIL->clear();
    EndDialog(1);
}

Status joinObjectProfiles(const QString& sourceName, const QString& targetName, bool takeUserChanges,
                          const std::function<void(int)>& progress) {
    const auto failed = [](const QString& why) {
        return Status::failure(QStringLiteral("Ich kann die Objektprofile nicht abgleichen!\n") + why);
    };
    dbObjVerw source(sourceName);
    if (!source.Used()) return failed(source.ErrorText());
    dbObjVerw target(targetName);
    if (!target.Used()) return failed(target.ErrorText());
    if (!target.FLock()) return failed(target.ErrorText());
    source.TurboEin();
    target.TurboEin();

    // What the join changed, so that a failure can put it back.
    struct Overwritten {
        std::uint32_t recno;
        std::vector<Value> values;
        QString code;
    };
    std::vector<Overwritten> overwritten;
    std::vector<std::pair<std::uint32_t, QString>> appended;  // record number, code
    std::vector<std::pair<int, int>> common;                  // target field position, source field position
    for (int n = 1; n <= target.FCount(); ++n)
        if (const int at = source.FieldPos(target.FieldName(n)); at > 0) common.emplace_back(n, at);

    // The target's rows by the key of the catalogue's order, trimmed: a code the target holds
    // with a leading blank is the same designation, not a new one. Rows the join appends join
    // the map, so a code the source holds twice is appended once.
    std::map<QString, std::uint32_t> rows;
    const auto keyOf = [](const QString& code) { return platform::xbase::SeekKey(dbObjVerw::StoredCode(code)); };
    // A walk cut short (a damaged index) would take the codes behind the break for missing ones.
    RecordWalk targetRows(target, RecordWalk::FromTop);
    for (; targetRows.more(); targetRows.next()) rows.emplace(keyOf(target.FieldGetTrim("CODE_NR")), target.RecNo());
    if (targetRows.cutShort()) {
        const QString unread =
            QStringLiteral("Das Zielprofil kann nicht bis zu seinem Ende gelesen werden: ") + target.ErrorText();
        target.TurboAus();
        source.TurboAus();
        target.Unlock();
        target.Close();
        source.Close();
        return failed(unread);
    }
    const int codePos = target.FieldPos(QStringLiteral("CODE_NR"));

    const std::uint32_t total = source.Count();
    std::uint32_t done = 0;
    QString why;
    RecordWalk walk(source, RecordWalk::FromTop);
    for (; walk.more(); walk.next()) {
        const QString code = dbObjVerw::StoredCode(source.FieldGetTrim("CODE_NR"));
        const auto row = code.isEmpty() ? rows.end() : rows.find(keyOf(code));
        bool copy = false;
        if (code.isEmpty()) {
            // A row without a code can be reached by nothing: it is not brought over.
        } else if (row == rows.end()) {
            if (!target.Append()) {
                why = target.ErrorText();
                break;
            }
            copy = true;
        } else if (takeUserChanges && source.FieldGet("USERMOD").logicalValue()) {
            if (!target.GoTo(row->second)) {
                why = target.ErrorText();
                break;
            }
            Overwritten before{target.RecNo(), {}, code};
            for (int n = 1; n <= target.FCount(); ++n) before.values.push_back(target.FieldGet(n));
            overwritten.push_back(std::move(before));
            copy = true;
        }
        if (copy) {
            const bool isNew = target.RecNo() > target.RecCount();
            for (const auto& [to, from] : common) {
                const Value value = to == codePos ? Value(code) : source.FieldGet(from);
                if (!target.FieldPut(to, value)) {
                    why = QStringLiteral("Festsetzung %1: %2").arg(code, target.ErrorText());
                    break;
                }
            }
            if (why.isEmpty() && !target.SaveRecord()) why = target.ErrorText();
            if (!why.isEmpty()) {
                if (!isNew) overwritten.pop_back();
                target.Refresh();
                break;
            }
            if (isNew) {
                appended.emplace_back(target.RecNo(), code);
                rows.emplace(keyOf(code), target.RecNo());
            }
        }
        ++done;
        if (progress && total > 0) progress(int(std::uint64_t(done) * 100 / total));
    }
    // The rows behind a break of the source's walk were not brought over: no join, taken back.
    if (why.isEmpty() && walk.cutShort())
        why = QStringLiteral("Das Quellprofil kann nicht bis zu seinem Ende gelesen werden: ") + source.ErrorText();
    if (why.isEmpty() && !target.Commit()) why = target.ErrorText();
    if (!why.isEmpty()) {
        // The designations whose take-back failed: the target may hold them as the source has them.
        QStringList notTakenBack;
        for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it) {
            // The values were the row's own a moment ago: the field holds them.
            bool restored = target.GoTo(it->recno);
            for (int n = 1; restored && n <= target.FCount(); ++n)
                restored = target.FieldPut(n, it->values[std::size_t(n - 1)]);
            if (!restored || !target.SaveRecord()) {
                why += QStringLiteral("\n") + target.ErrorText();
                notTakenBack << it->code;
            }
        }
        for (const auto& [recno, code] : appended)
            if (!target.GoTo(recno) || !target.Delete()) notTakenBack << code;
        if (!target.Commit()) {
            // What of the take-back reached the file is not known: every row the join touched.
            notTakenBack.clear();
            for (const Overwritten& o : overwritten) notTakenBack << o.code;
            for (const auto& a : appended) notTakenBack << a.second;
        }
        if (!notTakenBack.isEmpty())
            why += QStringLiteral(
                       "\nIch kann die Änderungen am Zielprofil nicht wieder zurücknehmen: Die Festsetzungen "
                       "%1 können darin so stehen, wie sie das Quellprofil hat.")
                       .arg(notTakenBack.join(QStringLiteral(", ")));
    }
    target.TurboAus();
    source.TurboAus();
    target.Unlock();
    target.Close();
    source.Close();
    return why.isEmpty() ? Status() : failed(why);
}

}  // namespace marovelion
