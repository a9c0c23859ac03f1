// The tree of the catalogue window, stepping through the catalogue and the two searches.
#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/wdta_obj_verw.h"
#include "app/core/common/catalogue_icons.h"

#include "app/core/common/language_texts.h"
#include "app/core/shell/shell_window.h"
#include "lib/wdlg_auswahl.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/record_walk.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

namespace marovelion {

namespace {

const QString kRoot = QStringLiteral("KVNTROOT");

// 2 group heading, 1 sub-heading, 0 any other code; only codes of five characters are headings.
int levelOf(const QString& code) {
    if (catalogue::isGroupHeading(code)) return 2;
    if (catalogue::isSubHeading(code)) return 1;
    return 0;
}

// The integer value of the leading digits of characters 1-2; 0 when they begin with none.
int groupNumber(const QString& code) {
    int n = 0;
    for (QChar c : code.left(2)) {
        if (!c.isDigit() || c.unicode() > 127) break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// A node shows the code, a blank and the description.
QString nodeText(const QString& code, const dbObjVerw& table) {
    return code + QLatin1Char(' ') + table.FieldGetTrim(catalogue::kTypus).trimmed();
}

}  // namespace

int wdtaObjVerw::groupImage(const QString& code) {
    const int group = groupNumber(code);
    if (group >= 1 && group <= 15) return group + 1;
    if (group == 20) return 17;
    if (group == 30) return 18;
    if (group >= 40) return std::min(group - 21, 26);  // 48 and above: the last icon
    return 25;
}

void wdtaObjVerw::INITTREEVIEW() {
    oDCTVFESTSETZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QList<QIcon> images;
    for (const QString& name : treeIconNames()) images << catalogueIcon(name);
    oDCTVFESTSETZ->SetImageList(images);
    oDCTVFESTSETZ->setIconSize(QSize(16, 16));
    oDCTVFESTSETZ->setHeaderHidden(true);
    connect(oDCTVFESTSETZ, &QTreeWidget::currentItemChanged, this, &wdtaObjVerw::treeSelectionChanged,
            Qt::UniqueConnection);
    connect(oDCTVFESTSETZ, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const platform::gui::KeptSender keep(oDCTVFESTSETZ);
        TREEVIEWMOUSEBUTTONDOUBLECLICK(item);
    });
}

void wdtaObjVerw::INITDATA() {
    QString levelSlots[3];  // latest sub-heading, latest group heading, the root
    reselecting_ = true;    // emptying and filling the tree moves no record
    oDCTVFESTSETZ->DeleteAll();
    currentTreeItem_ = nullptr;
    QTreeWidgetItem* root = oDCTVFESTSETZ->AddItem(QString(), kRoot, QStringLiteral("Festsetzungen"), QVariant(), 1, 1);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    levelSlots[2] = kRoot;

    MYSHELLWINDOW* shell = Shell();
    QProgressBar* bar = shell ? shell->SHELLPROGBAR() : nullptr;
    loadedObjects_ = 0;
    if (!table_->Used()) {
        reselecting_ = false;
        oDCTVFESTSETZ->Expand(kRoot);
        return;
    }
    table_->SuspendNotification();
    table_->GoTop();
    if (shell) shell->ShellStatusBar()->SetMessage(QStringLiteral("Ich lade die Objekte"));
    if (bar) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->show();
    }
    const std::uint32_t count = table_->RecCount();
    std::uint32_t counter = 0;
    int shownPercent = -1;
    table_->TurboEin();
    table_->GoTop();
    UNLINKALLTABS();
    for (RecordWalk walk(*table_); walk.more(); walk.next()) {
        ++counter;
        const int percent = count ? static_cast<int>(std::uint64_t(counter) * 100 / count) : 100;
        if (percent != shownPercent) {
            // Pending messages once per percent, not per record: the bar is drawn and the
            // window stays alive, and 10,000 designations cost no more than 100 passes.
            shownPercent = percent;
            if (bar) bar->setValue(percent);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!table_->Used()) break;
        }
        const QString code = table_->FieldGetTrim(catalogue::kCodeNr).trimmed();
        if (code.isEmpty()) {
            continue;
        }
        const int level = levelOf(code);
        const QString text = nodeText(code, *table_);
        const int image = groupImage(code);
        QString parent;
        bool atTop = false;
        if (code.size() > 5) {
            for (qsizetype len = code.size() - 1; len >= 1 && parent.isEmpty(); --len)
                if (oDCTVFESTSETZ->GetItem(code.left(len))) parent = code.left(len);
            atTop = parent.isEmpty();
        } else {
            for (int slot = level; slot < 3 && parent.isEmpty(); ++slot)
                if (!levelSlots[slot].isEmpty() && oDCTVFESTSETZ->GetItem(levelSlots[slot])) parent = levelSlots[slot];
        }
        if (parent.isEmpty() && !atTop) parent = kRoot;
        oDCTVFESTSETZ->AddItem(parent, code, text, QVariant(), image, image);
        if (level == 1) levelSlots[0] = code;
        if (level == 2) {
            levelSlots[1] = code;
            levelSlots[0].clear();
        }
    }
    if (bar) bar->hide();
    // The records walked are those the table shows: one marked deleted is no designation.
    loadedObjects_ = counter;
    table_->GoTop();
    table_->TurboAus();
    table_->ResetNotification();
    oDCTVFESTSETZ->Expand(kRoot);
    reselecting_ = false;
    // Every filling of the tree ends its "Ich lade die Objekte" with what it loaded.
    if (shell) shell->ShellStatusBar()->SetMessage(loadedMessage());
}

QString wdtaObjVerw::loadedMessage() const {
    return QStringLiteral("Ich habe ") + QString::number(loadedObjects_) + QStringLiteral(" Objekte geladen!");
}

platform::Status wdtaObjVerw::SELECTOBJECT(const QString& code) {
    if (code.isEmpty()) return {};
    openedForDesignation_ = true;
    if (!table_->Used()) return {};
    // What was typed belongs to the record left now: saved or dropped as the user answers.
    const QPointer<wdtaObjVerw> self(this);
    if (!SAVERECORD() || !self || !table_->Used()) return {};
    table_->GoTop();
    bool found = table_->SeekExact(platform::xbase::Value(code));
    if (!found) {
        // The tag holds upper-cased codes; a code stored in another case is found by reading.
        table_->SuspendNotification();
        table_->GoTop();
        for (RecordWalk walk(*table_); walk.more() && table_->FieldGetTrim(catalogue::kCodeNr).trimmed() != code;)
            walk.next();
        found = !table_->EoF();
        if (!found) table_->GoTop();  // a code that does not exist opens at the first designation
        table_->ResetNotification();
    }
    NOTIFY(kShowRecord);
    selectCurrentNode();
    const CataloguePage* page = Page(state_.CURRENTTAB());
    return page ? page->Loaded() : platform::Status();
}

void wdtaObjVerw::selectCurrentNode() {
    const QString code =
        table_->Used() && !table_->EoF() ? table_->FieldGetTrim(catalogue::kCodeNr).trimmed() : QString();
    if (code.isEmpty()) return;
    if (QTreeWidgetItem* item = oDCTVFESTSETZ->GetItem(code)) {
        if (oDCTVFESTSETZ->currentItem() == item) return;
        oDCTVFESTSETZ->setCurrentItem(item);
        oDCTVFESTSETZ->scrollToItem(item);
    }
}

void wdtaObjVerw::renameCurrentNode() {
    const QString code =
        table_->Used() && !table_->EoF() ? table_->FieldGetTrim(catalogue::kCodeNr).trimmed() : QString();
    if (QTreeWidgetItem* item = code.isEmpty() ? nullptr : oDCTVFESTSETZ->GetItem(code))
        item->setText(0, nodeText(code, *table_));
}

void wdtaObjVerw::treeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (reselecting_) return;
    // The tree is inside its own signal: the question's loop may close the window.
    const platform::gui::KeptSender keep(oDCTVFESTSETZ);
    const QPointer<wdtaObjVerw> self(this);
    if (!SAVERECORD()) {
        if (!self) return;  // the question's loop served a call that closed the window
        reselecting_ = true;
        oDCTVFESTSETZ->setCurrentItem(previous);
        reselecting_ = false;
        return;
    }
    if (current) currentTreeItem_ = current;
    const QString code = current ? platform::gui::TreeView::ItemName(current) : QString();
    if (!table_->Used()) {
        platform::gui::ModalSeam::instance().messageBox(
            nullptr, QStringLiteral("Objektverwaltung"),
            QStringLiteral(
                "Ich kann die Daten des Objektprofils nicht bearbeiten!\r\nBitte laden Sie die Objektverwaltung neu!"),
            platform::gui::MB_OK | platform::gui::MB_ICONINFORMATION);
        close();
        return;
    }
    // A whole code: a node must not land on another designation that begins with its name.
    if (!table_->SeekCode(code)) NOTIFY(platform::gui::NOTIFYRECORDCHANGE);  // at the end: no current designation
}

void wdtaObjVerw::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
    if (!item || platform::gui::TreeView::ItemName(item) == kRoot) return;
    if (table_->CurrentCode().mid(2, 3) == u"000") return;
    const QString code = platform::gui::TreeView::ItemName(item);
    // The seek moves the record: what was edited is saved or dropped as the user answers, never
    // carried off by the move. The question's loop may close the window.
    const QPointer<wdtaObjVerw> self(this);
    if (!SAVERECORD() || !self || !table_->Used()) return;
    if (table_->SeekCode(code)) PBDRAW();
}

void wdtaObjVerw::PBVOR() {
    if (!SAVERECORD() || !table_->Used()) return;
    table_->Skip(1);
    if (table_->EoF()) table_->GoTop();
    selectCurrentNode();
}

void wdtaObjVerw::PBZURUECK() {
    if (!SAVERECORD() || !table_->Used()) return;
    table_->Skip(-1);
    if (table_->BoF()) table_->GoBottom();
    selectCurrentNode();
}

void wdtaObjVerw::search(const QStringList& fields, bool withLanguage) {
    const std::uint32_t noted = table_->RecNo();
    if (!SAVERECORD() || !table_->Used()) return;
    table_->SuspendNotification();
    int chosen = 0;
    {
        // The dialog's loop may serve a call that closes the window, which takes the dialog along.
        const QPointer<wdtaObjVerw> self(this);
        ModalScope modal(*this);
        platform::gui::OwnedDialog<wdlgAuswahl> dialog(this, QStringLiteral("Suche Korvalin Marovelion 5 Objekt"),
                                                       source_.get(), fields,
                                                       withLanguage ? gcLanguage : QStringLiteral("Deutsch"));
        dialog->Show();
        if (!self) return;
        if (dialog) chosen = dialog->nRecno();
    }
    table_->ResetNotification();
    if (!table_->Used()) return;
    table_->GoTo(chosen > 0 ? static_cast<std::uint32_t>(chosen) : noted);
    selectCurrentNode();
}

void wdtaObjVerw::PBSUCHEN() { search({QStringLiteral("CODE_NR"), QStringLiteral("TYPUS")}, false); }

void wdtaObjVerw::PBSUCHENAME() { search({QStringLiteral("TYPUS"), QStringLiteral("CODE_NR")}, true); }

}  // namespace marovelion
