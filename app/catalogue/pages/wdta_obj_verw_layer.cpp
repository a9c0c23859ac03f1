/*
 * Builds and runs the page on which a designation's layers are set, as four like columns of name,
 * colour, line type, factor, line weight and plot flag. The table kSets supplies captions and
 * names, the _Gen constructor makes one column from each row, and sets_ and fields_ hold the
 * controls and field names under the same index. Loading fills the weights and plot flags,
 * CHKCONTROLS switches whole columns by the kind of designation, and the handlers write a changed
 * value straight to the record.
 */
#include "app/catalogue/pages/wdta_obj_verw_layer.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/line_weights.h"
#include "app/catalogue/pages/page_support.h"
#include "app/catalogue/pages/wdlg_acad_clr_wahl.h"

#include "app/core/cad/acad_link.h"
#include "lib/wdlg_auswahl.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"

#include <QRegularExpressionValidator>
#include <QShowEvent>

namespace marovelion {

// EditChange reports characters in the order they have in this string. The blank at its head
// concerns blanks inside a name only, since the name is trimmed before the check.
const QString& forbiddenLayerCharacters() {
    static const QString set = QStringLiteral(" äöüÄÖÜß<>|,;.:#'+*~`´^°!§$%&/()=²³{[]}\\@€\"");
    return set;
}

namespace {

// For name, colour, line type and factor one string serves as both control name and record field.
// Weight and plot flag need two, as the control CMBL_G_LSTARK belongs to the field L_G_LSTARK.
struct SetNames {
    const char *caption, *suffix, *nameTip, *colourTip;
    const char *name, *farbe, *linie, *faktor, *staerke, *plot, *txtFaktor, *txtStaerke;
    const char *staerkeField, *plotField;
};
// The rows must stand in the order of SetIndex, because the constructors cast the loop counter to
// it. The names are spelled out since they follow no common pattern: LTSCALE has no suffix where
// LTSCALE_S has one.
const SetNames kSets[4] = {
    {"Flächenbegrenzungen", "GRENZEN", "Layername für die Flächengrenzen",
     "Layerfarbe für die Flächengrenzen auswählen", "L_G_NAM", "L_G_FAR", "L_G_LTP", "LTSCALE", "CMBL_G_LSTARK",
     "CHKPLOT_G", "TXTLTFAKTOR", "TXTLTSTAERKE_G", "L_G_LSTARK", "L_G_PLOT"},
    {"Schwarz-/Weiß-Darstellung", "SW", "Layername für die Elemente der Schwarz-/Weißfassung",
     "Layerfarbe für die Schwarz-/Weiß-Fassung auswählen", "L_S_NAM", "L_S_FAR", "L_S_LTP", "LTSCALE_S",
     "CMBL_S_LSTARK", "CHKPLOT_S", "TXTLTFAKTOR1", "TXTLTSTAERKE_S", "L_S_LSTARK", "L_S_PLOT"},
    {"Farb-Darstellung", "FARBE", "Layername für die Elemente der Farbdarstellung",
     "Layerfarbe für die Farbfassung auswählen", "L_F_NAM", "L_F_FAR", "L_F_LTP", "LTSCALE_F", "CMBL_F_LSTARK",
     "CHKPLOT_F", "TXTLTFAKTOR2", "TXTLTSTAERKE_F", "L_F_LSTARK", "L_F_PLOT"},
    {"Neutrale Darstellung", "NEUTRAL",
     "Layername für Elemente, die sowohl in der Schwarz-/Weiß als auch in der Farbfassung angezeigt werden",
     "Layerfarbe für die neutrale Darstellung auswählen", "L_N_NAM", "L_N_FAR", "L_N_LTP", "LTSCALE_N", "CMBL_N_LSTARK",
     "CHKPLOT_N", "TXTLTFAKTOR3", "TXTLTSTAERKE_N", "L_N_LSTARK", "L_N_PLOT"},
};

// VAL of a colour edit: the leading whole number, 0 when there is none.
int leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
    while (end < t.size() && t[end].isDigit()) ++end;
    bool ok = false;
    // "12abc" gives 12 and "+5" gives 5. A lone sign, text without leading digits and a number too
    // large for int all fail to convert and give 0.
    const int n = t.left(end).toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

wdtaObjVerwLayer_Gen::wdtaObjVerwLayer_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwLayer_Gen")) {
    setLayoutSize(328, 170);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    int id = 100;
    for (int i = 0; i < 4; ++i) {
        const SetNames& n = kSets[i];
        LayerSet& set = sets_[static_cast<std::size_t>(i)];
        const QString suffix = u(n.suffix);
        // Each group as wide as its title needs (the b/w one the widest), two units apart.
        static constexpr int kLefts[4] = {4, 83, 177, 252};
        // A changed width moves the columns to its right: 4 + 77 + 2 = 83, 83 + 92 + 2 = 177, 177
        // + 73 + 2 = 252. The last one ends at 325, inside the page width of 328.
        static constexpr int kWidths[4] = {77, 92, 73, 73};
        const int left = kLefts[i];
        set.group =
            place(new QGroupBox(u(n.caption), s), id++, QStringLiteral("GRB") + suffix, left, 4, kWidths[i], 154);
        set.txtName = place(new QLabel(QStringLiteral("Name:"), s), id++, QStringLiteral("TXTNAME") + suffix, left + 5,
                            16, 63, 9);
        set.name = place(new sleStandard(s, id), id, u(n.name), left + 5, 26, 63, 12);
        // The id is counted up in a statement of its own because the call above uses it twice, and
        // C++ does not fix the order in which arguments are evaluated. Each column takes 14 ids:
        // 100 to 113 for the first, 142 to 155 for the last, which leaves 156 for CHKDUMMY.
        ++id;
        set.name->setToolTip(u(n.nameTip));
        set.txtFarbe = place(new QLabel(QStringLiteral("Farbe:"), s), id++, QStringLiteral("TXTFARBE") + suffix,
                             left + 5, 42, 63, 9);
        set.farbe = place(new sleStandard(s, id), id, u(n.farbe), left + 5, 52, 47, 12);
        ++id;
        set.pbFarbe = place(new QPushButton(QStringLiteral("..."), s), id++, QStringLiteral("PBLAYERCLR") + suffix,
                            left + 54, 52, 14, 12);
        set.pbFarbe->setToolTip(u(n.colourTip));
        set.txtLinie = place(new QLabel(QStringLiteral("Linientyp:"), s), id++, QStringLiteral("TXTLINIE") + suffix,
                             left + 5, 68, 63, 9);
        set.linie = place(new sleStandard(s, id), id, u(n.linie), left + 5, 78, 47, 12);
        ++id;
        set.pbLinie = place(new QPushButton(QStringLiteral("..."), s), id++, QStringLiteral("PBSUCHELTP") + suffix,
                            left + 54, 78, 14, 12);
        set.txtFaktor =
            place(new QLabel(QStringLiteral("Linientypfaktor:"), s), id++, u(n.txtFaktor), left + 4, 94, 50, 9);
        // The factor's edit stands two units clear of its caption, ending with the fields above.
        set.faktor = place(new sleStandard(s, id), id, u(n.faktor), left + 56, 92, 13, 12);
        ++id;
        // The picture "9.99": one digit, a point (or a German comma, stored as the point), two
        // digits, for what is typed; the edit holds what its field holds, so that a factor stored
        // with more decimals ("0.125") shows and stays whole.
        set.faktor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d?([.,]\\d{0,2})?")), set.faktor));
        // A key the picture does not take is told, not dropped without a word.
        connect(set.faktor, &QLineEdit::inputRejected, this, [this, edit = set.faktor] {
            const QString field = edit->objectName();
            RefusedPut(
                RefusalAsShown(QStringLiteral("Die Eingabe passt nicht in das Feld %1: erlaubt ist eine Zahl mit "
                                              "höchstens einer Stelle vor und zwei nach dem Komma.")
                                   .arg(field),
                               field, edit));
        });
        set.txtStaerke =
            place(new QLabel(QStringLiteral("Linienstärke:"), s), id++, u(n.txtStaerke), left + 5, 108, 63, 9);
        set.staerke = place(new QComboBox(s), id++, u(n.staerke), left + 5, 118, 63, 12);
        set.plot = place(new QCheckBox(QStringLiteral("Plotten"), s), id++, u(n.plot), left + 5, 136, 63, 11);
        // The column's captions stand above their edits: a refusal names the field by them.
        set.txtName->setBuddy(set.name);
        set.txtFarbe->setBuddy(set.farbe);
        set.txtLinie->setBuddy(set.linie);
        set.txtFaktor->setBuddy(set.faktor);
        set.txtStaerke->setBuddy(set.staerke);
        const auto index = static_cast<SetIndex>(i);
        // textEdited comes from typing and not from setText, so the correction made in EditChange
        // does not call it again from within.
        connect(set.name, &QLineEdit::textEdited, this, [this, edit = set.name] { EditChange(edit); });
        // activated, like clicked below, is emitted for the user's choice but not for
        // setCurrentIndex or setChecked. LoadFromRecord can therefore fill these controls without
        // changing the record.
        connect(set.staerke, &QComboBox::activated, this, [this, index, box = set.staerke] {
            const platform::gui::KeptSender keep(box);
            ListBoxSelect(index);
        });
        connect(set.plot, &QCheckBox::clicked, this, [this, index] { ButtonClick(index); });
        connect(set.pbLinie, &QPushButton::clicked, this, [this, index] { PBSUCHELTP(index); });
        connect(set.pbFarbe, &QPushButton::clicked, this, [this, index] { PBLAYERCLR(index); });
    }
    sets_[NEUTRAL].staerke->setToolTip(QStringLiteral("Linienstärke auf neutralem Layer"));
    oDCCHKDUMMY = place(new QCheckBox(QStringLiteral("CheckBox"), s), id, QStringLiteral("CHKDUMMY"), 4, 159, 60, 9);
}

wdtaObjVerwLayer::wdtaObjVerwLayer(CataloguePageHost& host, QWidget* parent) : wdtaObjVerwLayer_Gen(host, parent) {
    const bool release14 = acadLink().gcAcadVersion.contains(QLatin1String("14"));
    oDCCHKDUMMY->hide();
    oDCCHKDUMMY->setEnabled(false);
    for (int i = 0; i < 4; ++i) {
        const SetNames& n = kSets[i];
        LayerSet& set = sets_[static_cast<std::size_t>(i)];
        fields_[static_cast<std::size_t>(i)] = {QString::fromLatin1(n.name), QString::fromLatin1(n.farbe),
                                                QString::fromLatin1(n.linie), QString::fromLatin1(n.staerkeField),
                                                QString::fromLatin1(n.plotField)};
        // The factor edit holds as many characters as its field.
        const catalogue::RecordField* factorField = catalogue::recordField(QString::fromLatin1(n.faktor));
        // QLineEdit also cuts text set by the program at this length, so a limit below the field's
        // width would shorten stored factors on display.
        set.faktor->setMaxLength(factorField ? factorField->length : 10);
        // The weight's number travels as item data, and both loading and writing go by it; the
        // text is for display.
        for (const LineWeight& w : lineWeights()) set.staerke->addItem(QString::fromLatin1(w.text), w.value);
        // The first item added to an empty combo box becomes the current one, so the choice is
        // cleared to show no weight before a record is loaded.
        set.staerke->setCurrentIndex(-1);
        if (release14) {
            set.staerke->hide();
            set.plot->hide();
        }
    }
}

// A table must be bound when this runs, as the pointer is dereferenced without a test.
platform::Status wdtaObjVerwLayer::LoadFromRecord() {
    dbObjVerw& table = *BoundTable();
    for (SetIndex i : {SW, FARBE, NEUTRAL, GRENZEN}) {
        LayerSet& set = sets_[i];
        const int weight = static_cast<int>(table.FieldGet(fields_[i].staerke).numberValue());
        // findData returns -1 for a weight that is not in the list, which leaves the box blank
        // instead of showing a wrong one.
        set.staerke->setCurrentIndex(set.staerke->findData(weight));
    }
    for (SetIndex i : {SW, FARBE, NEUTRAL, GRENZEN})
        sets_[i].plot->setChecked(table.FieldGet(fields_[i].plot).numberValue() == 1);
    return {};
}

void wdtaObjVerwLayer::enableSet(SetIndex index, bool on) {
    LayerSet& set = sets_[index];
    // Qt sets WA_ForceDisabled when a widget is itself disabled, whereas isEnabled is also false
    // under a disabled parent. With the flag set and on false, or clear and on true, the two
    // differ and nothing is to do. The group speaks for its whole column, so its controls have to
    // be switched together with it.
    if (set.group->testAttribute(Qt::WA_ForceDisabled) != on) return;  // the set is in that state already
    // The controls are children of the surface, not of the group box, so disabling the box alone
    // would not reach them.
    for (QWidget* w : std::initializer_list<QWidget*>{set.group, set.txtName, set.name, set.txtFarbe, set.farbe,
                                                      set.pbFarbe, set.txtLinie, set.linie, set.pbLinie, set.txtFaktor,
                                                      set.faktor, set.staerke, set.txtStaerke, set.plot})
        w->setEnabled(on);
}

void wdtaObjVerwLayer::CHKCONTROLS() {
    const CatalogueWindowState& s = Host().State();
    switch (s.NTOPO()) {
    case 0:
    case CatalogueWindowState::kNoDesignation: DISABLECONTROLS(); break;
    case 1:
        enableSet(SW, !(s.LSWKO() || s.LSWUM() || s.LSWNEUTRAL()));
        enableSet(FARBE, !(s.LFARBKO() || s.LFARBUM() || s.LFARBNEUTRAL()));
        // NEUTRAL is off only if LNOSYMBOL holds and either both UM flags are set or neither
        // NEUTRAL flag is. With LNOSYMBOL alone set, SW and FARBE are on and NEUTRAL is off;
        // adding LSWNEUTRAL turns SW off and NEUTRAL on.
        enableSet(NEUTRAL, !(s.LNOSYMBOL() && ((s.LSWUM() && s.LFARBUM()) || (!s.LSWNEUTRAL() && !s.LFARBNEUTRAL()))));
        enableSet(GRENZEN, true);
        break;
    case 2:
        // LINIENTYP decides between two columns: 2 opens FARBE, 4 opens GRENZEN, 5 opens both, and
        // other values open neither. SW stays off throughout and NEUTRAL is on in every case.
        switch (s.LINIENTYP()) {
        case 1:
        case 3: enableSet(SW, false), enableSet(FARBE, false), enableSet(GRENZEN, false); break;
        case 2: enableSet(SW, false), enableSet(FARBE, true), enableSet(GRENZEN, false); break;
        case 5: enableSet(SW, false), enableSet(FARBE, true), enableSet(GRENZEN, true); break;
        case 4: enableSet(SW, false), enableSet(FARBE, false), enableSet(GRENZEN, true); break;
        default: enableSet(SW, false), enableSet(FARBE, false), enableSet(GRENZEN, false); break;
        }
        enableSet(NEUTRAL, true);
        break;
    case 3:
        enableSet(SW, false);
        enableSet(FARBE, false);
        enableSet(NEUTRAL, true);
        enableSet(GRENZEN, false);
        break;
    // Any other topology value leaves the columns as they were.
    default: break;
    }
}

void wdtaObjVerwLayer::EditChange(sleStandard* edit) {
    // Each pass reports and removes the first forbidden character in the set's order, until
    // the name is clean, as the edit's own change notice would run the check again.
    for (;;) {
        // Pasting "A B:" takes three passes: the blank is reported and removed, then the colon,
        // and the third pass finds "AB" clean and returns. Removing every occurrence of the
        // character makes the text shorter each time, so the loop ends.
        const QString text = edit->text().trimmed();
        QChar bad;
        for (QChar c : forbiddenLayerCharacters())
            if (text.contains(c)) {
                bad = c;
                break;
            }
        // A default QChar is null and stands for "nothing found", which works because the set
        // contains no null character. A clean name returns here without being rewritten.
        if (bad.isNull()) return;
        platform::gui::WarningBox(this, QStringLiteral("Layername"),
                                  QStringLiteral("Das Zeichen '") + bad + QStringLiteral("' ist nicht zulässig!"));
        QString cleaned = text;
        cleaned.remove(bad);
        edit->setText(cleaned);
        edit->setCursorPosition(static_cast<int>(cleaned.size()));
        edit->setFocus();
        WriteField(edit);
    }
}

void wdtaObjVerwLayer::ListBoxSelect(SetIndex index) {
    const QVariant v = sets_[index].staerke->currentData();
    // With no current item the data is invalid and nothing is written.
    if (v.isValid()) pages::putField(*this, fields_[index].staerke, v.toInt());
}

void wdtaObjVerwLayer::ButtonClick(SetIndex index) {
    pages::putField(*this, fields_[index].plot, sets_[index].plot->isChecked() ? 1 : 0);
}

void wdtaObjVerwLayer::PBSUCHELTP(SetIndex index) {
    platform::gui::OwnedDialog<wdlgAuswahl> dialog(this, QStringLiteral("Linientyp wählen..."),
                                                   AuswahlList(Host().State().LINETYPES()));
    dialog->Show();
    // The dialog can be gone by the time Show returns, so this test has to come before Auswahl is
    // read.
    if (!dialog) return;
    const QString chosen = dialog->Auswahl().trimmed();
    // An empty or one-character answer counts as no choice. Trimming serves this test only; the
    // line below passes on the text as the dialog gave it.
    if (chosen.size() <= 1) return;
    TakeValue(sets_[index].linie, fields_[index].linie, dialog->Auswahl());
}

void wdtaObjVerwLayer::PBLAYERCLR(SetIndex index) {
    LayerSet& set = sets_[index];
    const int colour = GETACADCOLOR(leadingNumber(set.farbe->text()), this);
    // A negative result means no colour was picked, and both edit and record keep the old one.
    if (colour < 0) return;
    set.farbe->setText(QString::number(colour));
    // The edit shows the bare number, while the record gets it right-aligned in three places: 7 is
    // stored as two blanks and "7", 256 as it is.
    pages::putField(*this, fields_[index].farbe, QString::number(colour).rightJustified(3, u' '));
}

void wdtaObjVerwLayer::showEvent(QShowEvent* event) {
    wdtaObjVerwLayer_Gen::showEvent(event);
    sets_[GRENZEN].name->setFocus();
}

namespace {
// This constant is initialised at program start and makes the page available under the symbol
// LAYER without other code naming the class.
const CataloguePageRegistration registration(QStringLiteral("LAYER"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwLayer(host, parent);
});
}  // namespace

}  // namespace marovelion
