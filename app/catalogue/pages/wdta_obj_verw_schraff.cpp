/*
 * Lets the user choose a hatch pattern for the bound catalogue record, once for black and white
 * and once for colour. The page lists the *.PAT files of the support directories; selecting one
 * reads its patterns, and activating a pattern writes its name with a style suffix to the column
 * that the s/w and Farbe radios name. The base class builds the controls and passes their signals
 * to handlers that the derived class fills with behaviour. LoadFromRecord sets texts and radios
 * from the record, CHKCONTROLS decides what can be edited, and the embedded previews follow the
 * scale and angle boxes.
 */
#include "app/catalogue/pages/wdta_obj_verw_schraff.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/wdlg_acad_clr_wahl.h"

#include "app/core/cad/acad_link.h"
#include "app/core/common/path_functions.h"

#include "platform/com/control_factory.h"
#include "platform/fs/file_search.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"

#include <QVBoxLayout>

namespace marovelion {

namespace {

const CataloguePageRegistration registration(QStringLiteral("SCHRAFFUR"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwSchraff(host, parent);
});

int defaultColourChooser(int colour, QWidget* owner, bool allowByLayer, bool allowByBlock) {
    return GETACADCOLOR(colour, owner, allowByLayer, allowByBlock);
}

// An unreachable AutoCAD is reported before anything is sent. The window is made visible ahead of
// the command, so the user sees what it starts. Success means only that the command was handed
// over.
platform::Status defaultGeneratorStarter(const QString& command) {
    AcadLink& link = acadLink();
    if (!link.acadReachable()) return platform::Status::failure(QStringLiteral("AutoCAD antwortet nicht"));
    link.ACADSETPROPERTY(AcadProperty::VISIBLE, platform::com::Variant(true));
    link.ACADSHOW();
    link.ACADCMD(command);
    return platform::Status::success();
}

// Held in a function-local static, so the default is in place at the first call whatever the order
// of static initialisation. The reference lets setHatchColourChooser swap the function for all
// pages at once.
wdtaObjVerwSchraff::ColourChooser& colourChooser() {
    static wdtaObjVerwSchraff::ColourChooser chooser = defaultColourChooser;
    return chooser;
}

wdtaObjVerwSchraff::GeneratorStarter& generatorStarter() {
    static wdtaObjVerwSchraff::GeneratorStarter starter = defaultGeneratorStarter;
    return starter;
}

QString withoutTrailingBlanks(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// Turns the internal style letter into the ending stored with the name, so O gives ANSI31,_O. A
// style of 0 gives no ending.
QString suffixOf(char style) {
    switch (style) {
    case 'I': return QStringLiteral(",_I");
    case 'O': return QStringLiteral(",_O");
    case 'N': return QStringLiteral(",_N");
    default: return {};
    }
}

double numberOr(const QString& text, double otherwise) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : otherwise;
}

}  // namespace

wdtaObjVerwSchraff_Gen::wdtaObjVerwSchraff_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwSchraff_Gen")) {
    setLayoutSize(326, 198);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    oDCRBGMUSTER = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Schraffurmusterdatei"), 100), 100,
                         QStringLiteral("RBGMUSTER"), 4, 2, 146, 26);
    oDCRDBSW = place(new QRadioButton(QStringLiteral("s/w"), s), 101, QStringLiteral("RDBSW"), 12, 13, 40, 10);
    oDCRDBFARBE = place(new QRadioButton(QStringLiteral("Farbe"), s), 102, QStringLiteral("RDBFARBE"), 60, 13, 50, 10);
    // The values are compared as strings in ListBoxClick and CHKCONTROLS: 1 stands for the b/w
    // column, 2 for colour.
    oDCRBGMUSTER->AddButton(oDCRDBSW, QStringLiteral("1"));
    oDCRBGMUSTER->AddButton(oDCRDBFARBE, QStringLiteral("2"));
    oCCPBLISTE = place(new QPushButton(QStringLiteral("Liste a&ktualisieren"), s), 103, QStringLiteral("PBLISTE"), 4,
                       154, 70, 14);
    oDCLSTFILES = place(new QListWidget(s), 104, QStringLiteral("LSTFILES"), 4, 40, 70, 110);
    // A sorted list places an item wherever its text belongs, so rows do not match the order of
    // insertion. What belongs to an item is therefore stored in the item under Qt::UserRole.
    oDCLSTFILES->setSortingEnabled(true);
    oDCFTSCHRAFFMUSTER = place(new QLabel(QStringLiteral("enthaltene Schraffurmuster"), s), 105,
                               QStringLiteral("FTSCHRAFFMUSTER"), 78, 30, 88, 10);
    oDCLSTMUSTER = place(new QListWidget(s), 106, QStringLiteral("LSTMUSTER"), 78, 40, 72, 110);
    oDCLSTMUSTER->setSortingEnabled(true);

    // Describes one half of the page. Most members are addresses of the page's control pointers,
    // so the loop below can create both halves and store each control in its own field.
    struct Column {
        QGroupBox** group;
        QLabel** txtMuster;
        sleStandard** name;
        QRadioButton** radios[3];
        QLabel** txtWinkel;
        WINKELCOMBO** angle;
        QLabel** txtFaktor;
        sleStandard** scale;
        QLabel** ftColor;
        sleStandard** colour;
        QPushButton** pbColour;
        QWidget** ole;
        const char* suffix;
        const char* groupCaption;
        const char* txtMusterName;
        const char* txtWinkelName;
        const char* txtFaktorName;
        int top;
        int id;
    };
    // Names that follow no common pattern (TXTMUSTER but FTMUSTER_F) are spelled out; the others
    // are built with the suffix. Each half takes thirteen consecutive ids, 107 to 119 and 120 to
    // 132, and the generator button goes on with 133.
    const Column columns[2] = {
        {&oDCGRBOPTIONENSW,
         &oDCTXTMUSTER,
         &oDCHPNAME,
         {&oDCRDBIGNORE, &oDCRDBAUSSEN, &oDCRDBNORMAL},
         &oDCTXTWINKEL,
         &oDCHPANG,
         &oDCTXTFAKTOR,
         &oDCHPSCALE,
         &oDCFTCOLOR,
         &oDCHPCOLOR,
         &oCCPBCOLOR,
         &oDCOLEHATCHSW,
         "",
         "Schwarz-/Weiß-Fassung",
         "TXTMUSTER",
         "TXTWINKEL",
         "TXTFAKTOR",
         2,
         107},
        {&oDCGRBOPTIONEN_F,
         &oDCFTMUSTER_F,
         &oDCHPNAME_F,
         {&oDCRDBIGNORE_F, &oDCRDBAUSSEN_F, &oDCRDBNORMAL_F},
         &oDCTXTWINKEL_F,
         &oDCHPANG_F,
         &oDCTXTFAKTOR_F,
         &oDCHPSCALE_F,
         &oDCFTCOLOR_F,
         &oDCHPCOLOR_F,
         &oCCPBCOLOR_F,
         &oDCOLEHATCH_F,
         "_F",
         "Farbfassung",
         "FTMUSTER_F",
         "TXTWINKEL_F",
         "TXTFAKTOR_F",
         100,
         120},
    };
    for (const Column& c : columns) {
        const QString sfx = QString::fromLatin1(c.suffix);
        const int t = c.top;
        const int id = c.id;
        *c.group = place(new QGroupBox(QString::fromUtf8(c.groupCaption), s), id,
                         QStringLiteral("GRBOPTIONEN") + (sfx.isEmpty() ? QStringLiteral("SW") : sfx), 170, t, 152, 96);
        *c.txtMuster = place(new QLabel(QStringLiteral("Muster:"), s), id + 1, QString::fromLatin1(c.txtMusterName),
                             176, t + 14, 28, 10);
        *c.name = place(new sleStandard(s, id + 2), id + 2, QStringLiteral("HPNAME") + sfx, 206, t + 12, 110, 12);
        const char* captions[3] = {"ignorieren", "äußerer", "normal"};
        const char* names[3] = {"RDBIGNORE", "RDBAUSSEN", "RDBNORMAL"};
        for (int i = 0; i < 3; ++i)
            *c.radios[i] = place(new QRadioButton(QString::fromUtf8(captions[i]), s), id + 3 + i,
                                 QString::fromLatin1(names[i]) + sfx, 176 + 48 * i, t + 27, 48, 10);
        *c.txtWinkel = place(new QLabel(QStringLiteral("Winkel:"), s), id + 6, QString::fromLatin1(c.txtWinkelName),
                             176, t + 42, 28, 10);
        *c.angle = place(new WINKELCOMBO(s), id + 7, QStringLiteral("HPANG") + sfx, 206, t + 40, 40, 12);
        *c.txtFaktor = place(new QLabel(QStringLiteral("Faktor:"), s), id + 8, QString::fromLatin1(c.txtFaktorName),
                             250, t + 42, 26, 10);
        *c.scale = place(new sleStandard(s, id + 9), id + 9, QStringLiteral("HPSCALE") + sfx, 278, t + 40, 38, 12);
        *c.ftColor = place(new QLabel(QStringLiteral("Schraffurfarbe"), s), id + 10, QStringLiteral("FTCOLOR") + sfx,
                           176, t + 56, 50, 10);
        *c.colour = place(new sleStandard(s, id + 11), id + 11, QStringLiteral("HPCOLOR") + sfx, 228, t + 54, 24, 12);
        *c.pbColour = place(new QPushButton(QStringLiteral("..."), s), id + 12, QStringLiteral("PBCOLOR") + sfx, 254,
                            t + 54, 14, 12);
        (*c.pbColour)->setToolTip(QStringLiteral("Farbe für Schraffur auswählen"));
    }
    oCCPBKVGEN = place(new QPushButton(QStringLiteral("&Schraffurgenerator"), s), 133, QStringLiteral("PBKVGEN"), 78,
                       154, 72, 14);
    oCCPBKVGEN->setToolTip(QStringLiteral("Schraffurgenerator in AutoCAD Map"));
    oDCOLEHATCHSW = place(new QWidget(s), 134, QStringLiteral("OLEHATCHSW"), 176, 70, 140, 26);
    oDCOLEHATCH_F = place(new QWidget(s), 135, QStringLiteral("OLEHATCH_F"), 176, 168, 140, 26);

    // The radios share one parent, and Qt makes sibling radio buttons exclude one another unless
    // they belong to a button group. Two groups let each column keep a style of its own.
    styleSw_ = new QButtonGroup(this);
    styleF_ = new QButtonGroup(this);
    for (QRadioButton* r : {oDCRDBIGNORE, oDCRDBAUSSEN, oDCRDBNORMAL}) styleSw_->addButton(r);
    for (QRadioButton* r : {oDCRDBIGNORE_F, oDCRDBAUSSEN_F, oDCRDBNORMAL_F}) styleF_->addButton(r);

    connect(oCCPBLISTE, &QPushButton::clicked, this, [this] { PBLISTE(); });
    connect(oCCPBCOLOR, &QPushButton::clicked, this, [this] { PBCOLOR(); });
    connect(oCCPBCOLOR_F, &QPushButton::clicked, this, [this] { PBCOLOR_F(); });
    connect(oCCPBKVGEN, &QPushButton::clicked, this, [this] { PBKVGEN(); });
    connect(oDCLSTFILES, &QListWidget::itemSelectionChanged, this, [this] { ListBoxSelect(oDCLSTFILES); });
    connect(oDCLSTMUSTER, &QListWidget::itemSelectionChanged, this, [this] { ListBoxSelect(oDCLSTMUSTER); });
    // Activation, not mere selection, takes over a pattern, so browsing the list leaves the record
    // as it is.
    connect(oDCLSTFILES, &QListWidget::itemActivated, this, [this] {
        const platform::gui::KeptSender keep(oDCLSTFILES);
        ListBoxClick(oDCLSTFILES);
    });
    connect(oDCLSTMUSTER, &QListWidget::itemActivated, this, [this] {
        const platform::gui::KeptSender keep(oDCLSTMUSTER);
        ListBoxClick(oDCLSTMUSTER);
    });
    // clicked is sent for a user's click but not for setChecked, so loading a record or setting a
    // default radio does not write the name back.
    for (QRadioButton* r : {oDCRDBSW, oDCRDBFARBE, oDCRDBIGNORE, oDCRDBAUSSEN, oDCRDBNORMAL, oDCRDBIGNORE_F,
                            oDCRDBAUSSEN_F, oDCRDBNORMAL_F})
        connect(r, &QRadioButton::clicked, this, [this, r] { ButtonClick(r); });
    // textEdited reports typing but not setText; LoadFromRecord therefore refreshes the previews
    // itself.
    for (sleStandard* e : {oDCHPSCALE, oDCHPSCALE_F})
        connect(e, &QLineEdit::textEdited, this, [this, e] { EditChange(e); });
    for (WINKELCOMBO* b : {oDCHPANG, oDCHPANG_F}) {
        connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, b] { EditChange(b); });
        connect(b, &QComboBox::activated, this, [this, b] { EditChange(b); });
    }
}

wdtaObjVerwSchraff::wdtaObjVerwSchraff(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwSchraff_Gen(host, parent) {
    FILLFILELIST();
    oDCRBGMUSTER->SetValue(QStringLiteral("1"));
    // The style radios follow the record when it is loaded; building the page writes nothing.
    auto embed = [](QWidget* host) -> HatchPatternControl* {
        // A control that cannot be created, or is of another type, gives null. The page then works
        // without a preview, and code that uses one must check for null first.
        auto made = platform::com::createControl(QString::fromLatin1(kHatchPatternProgId), host);
        if (!made.ok()) return nullptr;
        auto* control = qobject_cast<HatchPatternControl*>(made.value().widget);
        if (!control) return nullptr;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control);
        return control;
    };
    previewSw_ = embed(oDCOLEHATCHSW);
    if (previewSw_) {
        previewF_ = embed(oDCOLEHATCH_F);
        for (HatchPatternControl* c : {previewSw_.data(), previewF_.data()})
            if (c) c->setMetric(true);
        oDCHPANG->FILLWINKEL(15);
        oDCHPANG_F->FILLWINKEL(15);
    }
}

// Returns the former function so that a caller can put it back. An empty chooser restores the
// default, which is why chooseColour can call the stored function without a check.
wdtaObjVerwSchraff::ColourChooser wdtaObjVerwSchraff::setHatchColourChooser(ColourChooser chooser) {
    ColourChooser previous = colourChooser();
    colourChooser() = chooser ? std::move(chooser) : ColourChooser(defaultColourChooser);
    return previous;
}

wdtaObjVerwSchraff::GeneratorStarter wdtaObjVerwSchraff::setHatchGeneratorStarter(GeneratorStarter starter) {
    GeneratorStarter previous = generatorStarter();
    generatorStarter() = starter ? std::move(starter) : GeneratorStarter(defaultGeneratorStarter);
    return previous;
}

char wdtaObjVerwSchraff::blackWhiteStyle(const QString& name) {
    const QString u = name.toUpper();
    if (u.contains(QLatin1String(",I"))) return 'I';
    if (u.contains(QLatin1String(",A"))) return 'O';
    if (u.contains(QLatin1String(",N"))) return 'N';
    return colourStyle(name);
}

// Accepts the underscore form only, in upper or lower case. The result 0 means that no style is
// stored, and setStyleRadios then leaves the three radios unchecked.
char wdtaObjVerwSchraff::colourStyle(const QString& name) {
    const QString u = name.toUpper();
    if (u.contains(QLatin1String(",_I"))) return 'I';
    if (u.contains(QLatin1String(",_O"))) return 'O';
    if (u.contains(QLatin1String(",_N"))) return 'N';
    return 0;
}

std::vector<wdtaObjVerwSchraff::Entry> wdtaObjVerwSchraff::files() const {
    std::vector<Entry> out;
    for (int i = 0; i < oDCLSTFILES->count(); ++i)
        out.push_back({oDCLSTFILES->item(i)->text(), oDCLSTFILES->item(i)->data(Qt::UserRole).toString()});
    return out;
}

std::vector<wdtaObjVerwSchraff::Entry> wdtaObjVerwSchraff::patterns() const {
    std::vector<Entry> out;
    for (int i = 0; i < oDCLSTMUSTER->count(); ++i)
        out.push_back({oDCLSTMUSTER->item(i)->text(), oDCLSTMUSTER->item(i)->data(Qt::UserRole).toString()});
    return out;
}

void wdtaObjVerwSchraff::FILLFILELIST() {
    QStringList directories = Host().State().SUPPORTPATH();
    if (directories.isEmpty()) directories << QString();
    const QSignalBlocker quiet(oDCLSTFILES);
    oDCLSTFILES->clear();
    for (const QString& entry : directories) {
        const QString directory = MAKEFULLPATHNAME(entry);
        // The directory is set straight in front of the mask, so it has to end in a separator.
        // ListBoxSelect relies on the same when it adds the file name.
        auto found = platform::fs::findFiles(directory + QStringLiteral("*.PAT"));
        if (!found.ok()) continue;
        for (const platform::fs::FoundEntry& f : found.value()) {
            if (f.name == QLatin1String(".") || f.name == QLatin1String("..")) continue;
            auto* item = new QListWidgetItem(f.name);
            // Files of the same name in two directories give two rows that look alike; the stored
            // directory tells them apart.
            item->setData(Qt::UserRole, directory);
            oDCLSTFILES->addItem(item);
        }
    }
}

void wdtaObjVerwSchraff::READSCHRAFFMUSTER(const QString& file) {
    const QSignalBlocker quiet(oDCLSTMUSTER);
    // Cleared before reading, so a file that fails to load leaves an empty list and not the
    // patterns of the file chosen before.
    oDCLSTMUSTER->clear();
    // Read only: a pattern file on a read-only share lists its patterns too.
    auto read = loadHatchPatternFile(file);
    if (!read.ok()) return;
    for (const HatchPattern& p : read.value().patterns) {
        // The description is for display only: NAME with description TEXT shows as NAME (TEXT),
        // while the item data keeps NAME for the record and the preview.
        const QString text = p.description.isEmpty() ? p.name : p.name + QStringLiteral(" (") + p.description + u')';
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, p.name);
        oDCLSTMUSTER->addItem(item);
    }
}

void wdtaObjVerwSchraff::ListBoxSelect(QListWidget* list) {
    if (list != oDCLSTFILES) return;
    QListWidgetItem* item = oDCLSTFILES->currentItem();
    if (!item) return;
    chosenFile_ = item->data(Qt::UserRole).toString() + item->text();
    READSCHRAFFMUSTER(chosenFile_);
}

void wdtaObjVerwSchraff::ListBoxClick(QListWidget* list) {
    if (list != oDCLSTMUSTER) return;
    QListWidgetItem* item = oDCLSTMUSTER->currentItem();
    if (!item) return;
    const QString name = item->data(Qt::UserRole).toString();
    const QString target = oDCRBGMUSTER->Value().toString();
    if (target != QLatin1String("1") && target != QLatin1String("2")) return;
    const bool colour = target == QLatin1String("2");
    sleStandard* edit = colour ? oDCHPNAME_F : oDCHPNAME;
    QRadioButton* ignore = colour ? oDCRDBIGNORE_F : oDCRDBIGNORE;
    QRadioButton* outer = colour ? oDCRDBAUSSEN_F : oDCRDBAUSSEN;
    QRadioButton* normal = colour ? oDCRDBNORMAL_F : oDCRDBNORMAL;
    sleStandard* colourEdit = colour ? oDCHPCOLOR_F : oDCHPCOLOR;
    const QString sfx = colour ? QStringLiteral("_F") : QString();
    // 0 means that no radio is checked. The name is then stored as outer, and the radio follows
    // only after TakeValue has accepted it, so a refused name leaves the radios and the preview
    // alone.
    char style = 0;
    if (ignore->isChecked())
        style = 'I';
    else if (outer->isChecked())
        style = 'O';
    else if (normal->isChecked())
        style = 'N';
    // The name is taken with its style whole or not at all: a name that leaves no room for the
    // style would otherwise be stored without it, or cut.
    if (!TakeValue(edit, QStringLiteral("HPNAME") + sfx, name + suffixOf(style ? style : 'O'))) return;
    if (!style) outer->setChecked(true);
    if (HatchPatternControl* preview = colour ? previewF_.data() : previewSw_.data()) {
        // The preview takes file and pattern as one string, path(name), without the style. Scale
        // and angle are applied again after it for the pattern just set.
        preview->setPattern(chosenFile_ + u'(' + name + u')');
        showPreviewScale(colour);
    }
    if (colourEdit->text().trimmed().isEmpty())
        TakeValue(colourEdit, QStringLiteral("HPCOLOR") + sfx, QStringLiteral("255"));
}

void wdtaObjVerwSchraff::ButtonClick(QAbstractButton* button) {
    struct Radio {
        QRadioButton* button;
        sleStandard* edit;
        const char* field;
        char style;
    };
    const Radio radios[] = {
        {oDCRDBIGNORE, oDCHPNAME, "HPNAME", 'I'},       {oDCRDBAUSSEN, oDCHPNAME, "HPNAME", 'O'},
        {oDCRDBNORMAL, oDCHPNAME, "HPNAME", 'N'},       {oDCRDBIGNORE_F, oDCHPNAME_F, "HPNAME_F", 'I'},
        {oDCRDBAUSSEN_F, oDCHPNAME_F, "HPNAME_F", 'O'}, {oDCRDBNORMAL_F, oDCHPNAME_F, "HPNAME_F", 'N'},
    };
    for (const Radio& r : radios) {
        if (r.button != button) continue;
        QString text = r.edit->text();
        // Whatever follows the first comma is replaced, in either spelling: ANSI31,A is cut to
        // ANSI31 and a click on normal makes it ANSI31,_N.
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0) text.truncate(comma);
        text = withoutTrailingBlanks(text) + suffixOf(r.style);
        TakeValue(r.edit, QString::fromLatin1(r.field), text);
        return;
    }
}

void wdtaObjVerwSchraff::EditChange(QWidget* control) {
    // The angle boxes write their field as every bound combo box does (ConnectFieldEdits).
    showPreviewScale(control == oDCHPANG_F || control == oDCHPSCALE_F);
}

void wdtaObjVerwSchraff::showPreviewScale(bool colour) {
    HatchPatternControl* preview = colour ? previewF_.data() : previewSw_.data();
    if (!preview) return;
    // An empty or unreadable scale counts as 1 and such an angle as 0, so the preview gets a
    // number even from half-typed input.
    preview->setScale(numberOr((colour ? oDCHPSCALE_F : oDCHPSCALE)->text(), 1));
    preview->setAngle(numberOr((colour ? oDCHPANG_F : oDCHPANG)->currentText(), 0));
}

void wdtaObjVerwSchraff::setStyleRadios(bool colour, char style) {
    QButtonGroup* group = colour ? styleF_ : styleSw_;
    QRadioButton* ignore = colour ? oDCRDBIGNORE_F : oDCRDBIGNORE;
    QRadioButton* outer = colour ? oDCRDBAUSSEN_F : oDCRDBAUSSEN;
    QRadioButton* normal = colour ? oDCRDBNORMAL_F : oDCRDBNORMAL;
    // An exclusive button group does not let its checked button be unchecked. Without this pause a
    // record with no style would go on showing the radio of the record before it.
    group->setExclusive(false);
    ignore->setChecked(style == 'I');
    outer->setChecked(style == 'O');
    normal->setChecked(style == 'N');
    group->setExclusive(true);
}

platform::Status wdtaObjVerwSchraff::LoadFromRecord() {
    const dbObjVerw* table = BoundTable();
    if (!table) return {};
    oDCHPNAME->setText(withoutTrailingBlanks(table->FieldGet("HPNAME").textValue()));
    oDCHPNAME_F->setText(withoutTrailingBlanks(table->FieldGet("HPNAME_F").textValue()));
    // Without the field's padding, as the binding shows it: a full edit would beep at every key.
    oDCHPSCALE->setText(withoutTrailingBlanks(table->FieldGet("HPSCALE").textValue()));
    // Takes the style from the text of the edits, so both calls must follow the setText calls
    // above.
    setStyleRadios(false, blackWhiteStyle(oDCHPNAME->text()));
    setStyleRadios(true, colourStyle(oDCHPNAME_F->text()));
    showPreviewScale(false);
    showPreviewScale(true);
    return {};
}

void wdtaObjVerwSchraff::CHKCONTROLS() {
    const CatalogueWindowState& state = Host().State();
    const bool sw = state.LSWSCHRAFF();
    const bool farb = state.LFARBSCHRAFF();
    if (state.NTOPO() != 1 || (!sw && !farb)) {
        DISABLECONTROLS();
        return;
    }
    // Starts from the enabled page and takes away what does not apply, so states left from the
    // record before cannot linger. At most one column stays open, the one chosen as target: with
    // both hatch kinds and target 1 the colour controls are closed, but the Farbe radio stays
    // usable.
    ENABLECONTROLS();
    const QString target = oDCRBGMUSTER->Value().toString();
    if (!sw) oDCRDBSW->setEnabled(false);
    if (!sw || target != QLatin1String("1")) {
        // The controls are siblings of the group box, not its children, so disabling the box alone
        // would leave them usable.
        for (QWidget* w : std::initializer_list<QWidget*>{oDCGRBOPTIONENSW, oDCTXTMUSTER, oDCRDBIGNORE, oDCRDBAUSSEN,
                                                          oDCRDBNORMAL, oDCTXTWINKEL, oDCTXTFAKTOR, oDCHPANG, oDCHPNAME,
                                                          oDCHPSCALE, oDCHPCOLOR, oDCFTCOLOR, oCCPBCOLOR})
            w->setEnabled(false);
    }
    if (!farb) oDCRDBFARBE->setEnabled(false);
    if (!farb || target != QLatin1String("2")) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 oDCGRBOPTIONEN_F, oDCFTMUSTER_F, oDCRDBIGNORE_F, oDCRDBAUSSEN_F, oDCRDBNORMAL_F, oDCTXTWINKEL_F,
                 oDCTXTFAKTOR_F, oDCHPANG_F, oDCHPNAME_F, oDCHPSCALE_F, oDCHPCOLOR_F, oDCFTCOLOR_F, oCCPBCOLOR_F})
            w->setEnabled(false);
    }
}

void wdtaObjVerwSchraff::chooseColour(bool colour) {
    sleStandard* edit = colour ? oDCHPCOLOR_F : oDCHPCOLOR;
    // Text that is no number is passed on as 0. By layer is allowed, by block is not.
    const int n = colourChooser()(edit->text().trimmed().toInt(), this, true, false);
    // A negative result means no choice; edit and record stay as they are.
    if (n < 0) return;
    edit->setText(QString::number(n));
    // The edit shows the bare number, the record gets it right-aligned to three places: 7 is
    // passed on as two blanks and 7.
    PutFormValue(colour ? QStringLiteral("HPCOLOR_F") : QStringLiteral("HPCOLOR"), QStringLiteral("%1").arg(n, 3));
}

void wdtaObjVerwSchraff::PBKVGEN() {
    // The blank at the end acts as Enter at the AutoCAD command line. A failure is shown in a
    // message box with the starter's own message in brackets.
    const platform::Status started = generatorStarter()(QStringLiteral("kvgen "));
    if (!started.ok()) {
        platform::gui::WarningBox(
            this, QStringLiteral("Schraffurgeneratorvorschau"),
            QStringLiteral("Beim Start des Schraffurgenerators ist ein Fehler aufgetreten.\r\n(") + started.message() +
                QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe "
                               "erwartet und \r\nstarten Sie dann den Schraffurgenerator erneut!"));
    }
}

}  // namespace marovelion
