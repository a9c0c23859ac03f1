/*
 * Builds the legend page of the catalogue window and keeps its boxes, block name and drawing
 * preview in step with the current record. The _Gen base class creates the controls and passes
 * clicks to virtual methods that the derived class overrides. A load takes flags and block name
 * from the record and refreshes the preview; CHKCONTROLS then enables what the designation allows,
 * going by the boxes the load has set. Clicks run the other way, from control to record, while
 * FieldWidthValidator guards five edits against input their fields cannot hold.
 */
#include "app/catalogue/pages/wdta_obj_verw_info.h"

#include "app/catalogue/db_obj_verw.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/pages/block_choice.h"

#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace marovelion {

namespace {

const CataloguePageRegistration registration(QStringLiteral("INFO"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwInfo(host, parent);
});

// A name the record does not know yields a character field of width 0, so a validator made from it
// refuses all but blank text. The fallback is static because a reference to it is returned.
const catalogue::RecordField& fieldOf(const char* name) {
    static const catalogue::RecordField none{QStringLiteral("?"), 'C', 0, 0, catalogue::Version::Both, {}};
    const catalogue::RecordField* f = catalogue::recordField(QString::fromLatin1(name));
    return f ? *f : none;
}

}  // namespace

FieldWidthValidator::FieldWidthValidator(char type, int width, int decimals, QObject* parent)
    : QValidator(parent), type_(type), width_(width), decimals_(decimals) {}

// QLineEdit drops a keystroke that gives Invalid and emits inputRejected, while Intermediate lets
// it stand. For an N field of width 8 with 2 decimals, "99999.99" fills all eight places and
// passes; "123456" is short enough but has six digits where 8 - 3 = 5 fit, so it is turned down.
QValidator::State FieldWidthValidator::validate(QString& input, int& /*pos*/) const {
    const QString text = input.trimmed();
    if (type_ != 'N') return text.size() <= width_ ? Acceptable : Invalid;
    // A number as every bound edit reads it, "," or "." its decimal point.
    const platform::xbase::FieldDef field{QString(), type_, width_, decimals_};
    if (text.size() > width_) return Invalid;
    // Emptied or begun input must not be Invalid, or the edit could not be cleared and "-5" never
    // typed, as its first key gives "-".
    if (text.isEmpty() || platform::xbase::textUnderway(field, text)) return Intermediate;
    const platform::Result<platform::xbase::Value> value = platform::xbase::fieldValueOfText(field, text);
    return value && platform::xbase::valueFits(field, *value).ok() ? Acceptable : Invalid;
}

QString FieldWidthValidator::rule() const {
    if (type_ != 'N') return QStringLiteral("höchstens %1 Zeichen").arg(width_);
    // The point takes a place beside the decimals: width 8 with 2 decimals leaves 8 - 3 = 5
    // digits, width 4 without decimals leaves 4. A minus sign uses up one of them.
    const int whole = width_ - (decimals_ > 0 ? decimals_ + 1 : 0);
    if (decimals_ == 0) return QStringLiteral("eine ganze Zahl mit höchstens %1 Stellen").arg(whole);
    return QStringLiteral("eine Zahl mit höchstens %1 Stellen vor und %2 nach dem Komma").arg(whole).arg(decimals_);
}

wdtaObjVerwInfo_Gen::wdtaObjVerwInfo_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwInfo_Gen")) {
    setLayoutSize(310, 198);
    setWindowTitle(QStringLiteral("Infofenster"));
    QWidget* s = Surface();
    oDCTXTRECHT =
        place(new QLabel(QStringLiteral("Rechtsgrundlage 1:"), s), 100, QStringLiteral("TXTRECHT"), 4, 4, 64, 10);
    oDCRECHT = place(new sleStandard(s, 101), 101, QStringLiteral("RECHT"), 70, 2, 226, 12);
    oDCTXTRECHT2 =
        place(new QLabel(QStringLiteral("Rechtsgrundlage 2:"), s), 102, QStringLiteral("TXTRECHT2"), 4, 18, 64, 10);
    oDCRECHT2 = place(new sleStandard(s, 103), 103, QStringLiteral("RECHT2"), 70, 16, 226, 12);
    oDCCHKSATZUNG = place(new QCheckBox(QStringLiteral("Satzungstext einfügen"), s), 104, QStringLiteral("CHKSATZUNG"),
                          4, 32, 100, 10);
    oDCLEGSATZUNG = place(new QPlainTextEdit(s), 105, QStringLiteral("LEGSATZUNG"), 4, 44, 292, 54);
    oDCLEGSATZUNG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    oDCCHKBLOCK =
        place(new QCheckBox(QStringLiteral("Block einfügen"), s), 106, QStringLiteral("CHKBLOCK"), 4, 104, 64, 10);
    oDCSLEBLOCK = place(new sleStandard(s, 107), 107, QStringLiteral("SLEBLOCK"), 70, 102, 90, 12);
    oCCPBBLOCK = place(new QPushButton(QStringLiteral("..."), s), 108, QStringLiteral("PBBLOCK"), 162, 102, 14, 12);
    oDCOCXPREVIEW = place(new QWidget(s), 109, QStringLiteral("OCXPREVIEW"), 70, 118, 106, 76);
    oDCFTWERTE =
        place(new QLabel(QStringLiteral("&Wertigkeiten"), s), 110, QStringLiteral("FTWERTE"), 186, 104, 80, 10);
    oDCFTWERT1 =
        place(new QLabel(QStringLiteral("Wertigkeit 1:"), s), 111, QStringLiteral("FTWERT1"), 186, 118, 50, 10);
    oDCWERT1 = place(new sleStandard(s, 112), 112, QStringLiteral("WERT1"), 240, 116, 60, 12);
    oDCFTWERT2 =
        place(new QLabel(QStringLiteral("Wertigkeit 2:"), s), 113, QStringLiteral("FTWERT2"), 186, 134, 50, 10);
    oDCWERT2 = place(new sleStandard(s, 114), 114, QStringLiteral("WERT2"), 240, 132, 60, 12);
    oDCFTWERT3 =
        place(new QLabel(QStringLiteral("Wertigkeit 3:"), s), 115, QStringLiteral("FTWERT3"), 186, 150, 50, 10);
    oDCWERT3 = place(new sleStandard(s, 116), 116, QStringLiteral("WERT3"), 240, 148, 60, 12);
    oDCFTINFO = place(new QLabel(QStringLiteral("&Beschreibung:"), s), 117, QStringLiteral("FTINFO"), 186, 166, 50, 10);
    oDCBESCHR = place(new sleStandard(s, 118), 118, QStringLiteral("BESCHR"), 240, 164, 60, 12);
    oDCTXT5 = place(new QLabel(QStringLiteral("zusätzliche Informationen"), s), 119, QStringLiteral("TXT5"), 186, 180,
                    100, 10);
    oDCTXT6 = place(new QLabel(s), 120, QStringLiteral("TXT6"), 186, 192, 120, 2);
    oDCTXT6->setFrameShape(QFrame::HLine);
    oDCCHKDUMMY = place(new QCheckBox(s), 121, QStringLiteral("CHKDUMMY"), 4, 186, 10, 10);
    oDCFTWERTE->setBuddy(oDCWERT1);
    oDCFTINFO->setBuddy(oDCBESCHR);
    // setChecked does not emit clicked, so TOGGLECONTROLS can show a record's flags without
    // writing them back. The lambdas call the virtual methods at click time, when the derived
    // object is complete, and so reach its overrides.
    for (QCheckBox* c : {oDCCHKSATZUNG, oDCCHKBLOCK})
        connect(c, &QCheckBox::clicked, this, [this, c] { ButtonClick(c); });
    connect(oCCPBBLOCK, &QPushButton::clicked, this, [this] { PBBLOCK(); });
}

// The order counts at the end: SHOWVORANSICHT reads the block name from SLEBLOCK and draws into
// preview_, so both must be set before it runs.
wdtaObjVerwInfo::wdtaObjVerwInfo(CataloguePageHost& host, QWidget* parent) : wdtaObjVerwInfo_Gen(host, parent) {
    oDCCHKDUMMY->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{oDCCHKDUMMY, oDCTXT5, oDCTXT6, oDCFTINFO, oDCBESCHR}) w->hide();
    oDCSLEBLOCK->setReadOnly(true);
    const std::pair<sleStandard*, const char*> limited[] = {
        {oDCRECHT, "RECHT"}, {oDCRECHT2, "RECHT2"}, {oDCWERT1, "WERT1"}, {oDCWERT2, "WERT2"}, {oDCWERT3, "WERT3"}};
    const QString labels[] = {QStringLiteral("Rechtsgrundlage 1"), QStringLiteral("Rechtsgrundlage 2"),
                              QStringLiteral("Wertigkeit 1"), QStringLiteral("Wertigkeit 2"),
                              QStringLiteral("Wertigkeit 3")};
    for (int i = 0; i < 5; ++i) {
        const catalogue::RecordField& f = fieldOf(limited[i].second);
        // The edit owns its validator, so v lives as long as the sender of the signal that uses
        // it. The label is copied because its array ends with the constructor.
        auto* v = new FieldWidthValidator(f.type, f.length, f.decimals, limited[i].first);
        limited[i].first->setValidator(v);
        const QString what = labels[i];
        connect(limited[i].first, &QLineEdit::inputRejected, this, [this, what, v] { refuse(what, v); });
    }
    if (dbObjVerw* table = BoundTable()) oDCSLEBLOCK->setText(table->FieldGet("LEGBLOCK").textValue().trimmed());
    auto made = platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), oDCOCXPREVIEW);
    if (made.ok()) {
        // The cast gives null for a control of another class, and a failed creation leaves
        // preview_ null too; the page then works without a thumbnail.
        preview_ = qobject_cast<DwgThumbnailControl*>(made.value().widget);
        if (preview_) {
            auto* layout = new QVBoxLayout(oDCOCXPREVIEW);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(preview_);
        }
    }
    TOGGLECONTROLS();
    SHOWVORANSICHT();
}

void wdtaObjVerwInfo::refuse(const QString& what, const FieldWidthValidator* validator) {
    platform::gui::WarningBox(
        this, QStringLiteral("Legende/Bilanz"),
        QStringLiteral("Die Eingabe passt nicht in das Feld \"%1\": erlaubt ist %2.").arg(what, validator->rule()));
}

// The record decides here, not the boxes; without a bound table both flags count as off. Dependent
// controls are switched both on and off.
void wdtaObjVerwInfo::TOGGLECONTROLS() {
    const dbObjVerw* table = BoundTable();
    const bool satzung = table && dbObjVerw::IsYes(table->FieldGet("LEGPUTSATZ").textValue());
    const bool block = table && dbObjVerw::IsYes(table->FieldGet("LEGPUTBLK").textValue());
    oDCCHKSATZUNG->setChecked(satzung);
    oDCLEGSATZUNG->setEnabled(satzung);
    oDCCHKBLOCK->setChecked(block);
    oDCSLEBLOCK->setEnabled(block);
    oCCPBBLOCK->setEnabled(block);
}

// Past the first branch this only enables. It needs no off case because TOGGLECONTROLS runs before
// it: with LEGPUTSATZ off, the box is unchecked and LEGSATZUNG already disabled, and it stays so.
void wdtaObjVerwInfo::CHKCONTROLS() {
    if (Host().State().NTOPO() == CatalogueWindowState::kNoDesignation) {
        DISABLECONTROLS();
        oDCOCXPREVIEW->setEnabled(false);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{oDCTXTRECHT, oDCTXTRECHT2, oDCRECHT, oDCRECHT2, oDCCHKSATZUNG})
        w->setEnabled(true);
    if (oDCCHKSATZUNG->isChecked()) oDCLEGSATZUNG->setEnabled(true);
    oDCCHKBLOCK->setEnabled(true);
    if (oDCCHKBLOCK->isChecked()) {
        oDCSLEBLOCK->setEnabled(true);
        oCCPBBLOCK->setEnabled(true);
        oDCOCXPREVIEW->setEnabled(true);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{oDCFTWERTE, oDCFTWERT1, oDCFTWERT2, oDCFTWERT3, oDCWERT1, oDCWERT2, oDCWERT3})
        w->setEnabled(true);
}

// The name goes into the edit before SHOWVORANSICHT, which takes it from there; the other way
// round the previous record's drawing would be shown.
platform::Status wdtaObjVerwInfo::LoadFromRecord() {
    TOGGLECONTROLS();
    // CHKCONTROLS follows from the page protocol right after the load.
    if (const dbObjVerw* table = BoundTable()) oDCSLEBLOCK->setText(table->FieldGet("LEGBLOCK").textValue().trimmed());
    SHOWVORANSICHT();
    return {};
}

// The box has already changed when clicked arrives, so isChecked gives the new state. Only the
// flag is written: switching the block off keeps LEGBLOCK, and switching it on again brings the
// same block back.
void wdtaObjVerwInfo::ButtonClick(QAbstractButton* button) {
    if (button == oDCCHKBLOCK) {
        const bool on = oDCCHKBLOCK->isChecked();
        PutFormValue(QStringLiteral("LEGPUTBLK"), on ? QStringLiteral("1") : QStringLiteral("0"));
        oDCSLEBLOCK->setEnabled(on);
        oCCPBBLOCK->setEnabled(on);
    } else if (button == oDCCHKSATZUNG) {
        const bool on = oDCCHKSATZUNG->isChecked();
        PutFormValue(QStringLiteral("LEGPUTSATZ"), on ? QStringLiteral("1") : QStringLiteral("0"));
        oDCLEGSATZUNG->setEnabled(on);
    }
}

void wdtaObjVerwInfo::PBBLOCK() {
    const QString name = chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("LEGBLOCK"),
                                        QStringLiteral("Legende/Bilanz"));
    if (name.isEmpty()) return;
    // If the name is refused, edit and preview keep the old block. On success TakeValue has put it
    // into SLEBLOCK, where SHOWVORANSICHT picks it up.
    if (!TakeValue(oDCSLEBLOCK, QStringLiteral("LEGBLOCK"), name)) return;
    SHOWVORANSICHT();
}

// The file is looked up along SUPPORTPATH: with ZAUN.DWG in both directories of "A;B", the one in
// A is shown. A name without a file gives an empty path and leaves the focus alone.
void wdtaObjVerwInfo::SHOWVORANSICHT() {
    if (!preview_) return;
    QString name = oDCSLEBLOCK->text();
    while (!name.isEmpty() && name.back() == u' ') name.chop(1);
    const QString path = blockFilePath(Host().State().SUPPORTPATH(), name);
    // An unreadable drawing shows the placeholder; the page has nothing else to say of it.
    (void)preview_->setDwgFileName(path);
    if (!path.isEmpty()) oDCSLEBLOCK->setFocus();
}

// SHOWVORANSICHT may have moved the focus to the block edit during construction or a load; showing
// the page puts it on the first legal basis.
void wdtaObjVerwInfo::showEvent(QShowEvent* event) {
    wdtaObjVerwInfo_Gen::showEvent(event);
    oDCRECHT->setFocus();
}

}  // namespace marovelion
