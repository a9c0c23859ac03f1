#include "topobase/wdlg_tb_da.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/startup/topobase_prototype.h"
#include "lib/registry_functions.h"
#include "lib/sle_standard.h"
#include "platform/gui/data_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/log_file.h"
#include "platform/xbase/functions.h"
#include "topobase/tb_display_model.h"
#include "topobase/tb_display_model_generation.h"
#include "topobase/tb_store.h"
#include "topobase/wdlg_tb_options.h"

#include <QPointer>
#include <QRegularExpression>

namespace marovelion {

namespace gui = platform::gui;
namespace xb = platform::xbase;

wdlgTBDA_Gen::wdlgTBDA_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgTBDA_Gen"), true) {
    setLayoutSize(247, 173);
    oDCgbDarstellungsmodell = place(new QGroupBox(QStringLiteral("Darstellungsmodell"), this), 100,
                                    QStringLiteral("gbDarstellungsmodell"), 6, 3, 235, 101);
    oDCftName = place(new QLabel(QStringLiteral("&Name:"), this), 101, QStringLiteral("ftName"), 14, 17, 28, 13);
    oDCsleName = place(new sleStandard(this, 102), 102, QStringLiteral("sleName"), 65, 17, 171, 13);
    oDCsleName->setToolTip(QStringLiteral("Name des zu erzeugenden Darstellungsmodells"));
    oDCftBeschreibung = place(new QLabel(QStringLiteral("&Beschreibung:"), this), 103, QStringLiteral("ftBeschreibung"),
                              14, 36, 51, 12);
    oDCsleBeschreibung = place(new sleStandard(this, 104), 104, QStringLiteral("sleBeschreibung"), 65, 35, 171, 13);
    oDCsleBeschreibung->setToolTip(QStringLiteral("Beschreibung des Darstellungsmodells"));
    oDCftMassstab =
        place(new QLabel(QStringLiteral("&Massstab:"), this), 105, QStringLiteral("ftMassstab"), 14, 54, 50, 13);
    oDCftMass1 = place(new QLabel(QStringLiteral("1:"), this), 106, QStringLiteral("ftMass1"), 67, 54, 9, 13);
    oDCsleMassstab = place(new sleStandard(this, 107), 107, QStringLiteral("sleMassstab"), 78, 53, 34, 12);
    oDCftDaten = place(new QLabel(QStringLiteral("Daten:"), this), 108, QStringLiteral("ftDaten"), 14, 76, 48, 13);
    oDCchkNeutral =
        place(new QCheckBox(QStringLiteral("ne&utral"), this), 109, QStringLiteral("chkNeutral"), 65, 75, 80, 11);
    oDCchkGrenzen = place(new QCheckBox(QStringLiteral("Flächen&grenzen"), this), 110, QStringLiteral("chkGrenzen"),
                          154, 75, 80, 11);
    oDCchkSW =
        place(new QCheckBox(QStringLiteral("&schwarz/weiß"), this), 111, QStringLiteral("chkSW"), 65, 87, 80, 11);
    oDCchkFarbe =
        place(new QCheckBox(QStringLiteral("Far&be"), this), 112, QStringLiteral("chkFarbe"), 154, 87, 80, 11);
    oDCchkFarbe->setToolTip(QStringLiteral("Daten für die Farbfassung ins Darstellungsmodell übernehmen"));
    oDCpbElems = place(new QProgressBar(this), 113, QStringLiteral("pbElems"), 9, 116, 232, 9);
    oDCpbElems->setTextVisible(false);
    oDCocxTopobase = place(new QWidget(this), 114, QStringLiteral("ocxTopobase"), 81, 113, 159, 15);
    // The container of the Topobase control, which works unseen.
    oDCocxTopobase->hide();
    oDCftZeichnung =
        place(new QLabel(QStringLiteral("Objekte:"), this), 115, QStringLiteral("ftZeichnung"), 6, 133, 114, 12);
    oDCftAnzahl = place(new QLabel(QStringLiteral("0"), this), 116, QStringLiteral("ftAnzahl"), 177, 133, 53, 12);
    oDCftAnzahl->setAlignment(Qt::AlignRight | Qt::AlignTop);
    oCCpbStart =
        place(new QPushButton(QStringLiteral("&Start"), this), 117, QStringLiteral("pbStart"), 122, 154, 53, 12);
    oCCpbStart->setDefault(true);
    oCCpbCancel =
        place(new QPushButton(QStringLiteral("&Fertig"), this), 118, QStringLiteral("pbCancel"), 182, 154, 54, 12);
    oCCpbOptions =
        place(new QPushButton(QStringLiteral("Optionen..."), this), 119, QStringLiteral("pbOptions"), 181, 54, 53, 12);
    setWindowTitle(QStringLiteral("TB-Darstellungsmodell"));
    connect(oCCpbStart, &QPushButton::clicked, this, [this] { PBStart(); });
    connect(oCCpbCancel, &QPushButton::clicked, this, [this] { PBCancel(); });
    connect(oCCpbOptions, &QPushButton::clicked, this, [this] { PBOptions(); });
}

wdlgTBDA::wdlgTBDA(QWidget* owner, const QString& catalogueTable, const QString& password)
    : wdlgTBDA_Gen(owner), password_(password), catalogueTable_(catalogueTable) {
    oDCpbElems->setRange(0, 100);
    oDCpbElems->setValue(0);
    catalogue_ = std::make_unique<MyServer>(catalogueTable, true, false);
    oDCocxTopobase->hide();
    {
        MV_LogFile log(QStringLiteral("KV2TBDM.LOG"), true);
        log.WriteDateTime(QStringLiteral("Export in Darstellungsmodell ") + catalogueTable +
                          QStringLiteral(" Logdatei geöffnet"));
        log.Close();
    }
    platform::gui::bindEditLength(oDCsleName, dbTBDM::kNameWidth);
    platform::gui::bindEditLength(oDCsleBeschreibung, kDisplayModelCommentaryWidth);
    oDCsleName->setText(QStringLiteral("Korvalin"));
    oDCsleBeschreibung->setText(QStringLiteral("Korvalin"));
    oDCsleMassstab->setText(QStringLiteral("1000"));
    oDCchkNeutral->setChecked(true);
    oDCchkGrenzen->setChecked(true);
    oDCchkSW->setChecked(true);
    oDCchkFarbe->setChecked(false);
    oCCpbCancel->setEnabled(false);
    writer_ = std::make_unique<DisplayModelWriter>(control_, WorkDir(), TopobasePrototypeDrawing());
}

wdlgTBDA::~wdlgTBDA() {
    closeTables();
    password_.fill(QLatin1Char(' '));
}

void wdlgTBDA::closeTables() {
    if (catalogue_ && catalogue_->Used()) catalogue_->Close();
    if (writer_) writer_->closeTable();
}

void wdlgTBDA::PBStart() {
    // Every size of the model follows from the scale: a text that is none would give a model
    // drawn at size 0 (or at the scale of its leading digits), so it is refused before the run,
    // which the user may then still start.
    const QString scale = oDCsleMassstab->text();
    static const QRegularExpression whole(QStringLiteral("^\\s*[0-9]+\\s*$"));
    if (!whole.match(scale).hasMatch() || scale.trimmed().toLongLong() <= 0) {
        // The box serves other calls: the catalogue window, the dialog's owner, may go with it.
        const QPointer<wdlgTBDA> self(this);
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("TB-Darstellungsmodell"),
                                              QStringLiteral("Der Maßstab \"%1\" ist keine ganze Zahl größer als 0.\r\n"
                                                             "Bitte geben Sie die Maßstabszahl ein, zum Beispiel 1000.")
                                                  .arg(scale),
                                              gui::MB_OK | gui::MB_ICONEXCLAMATION);
        if (!self) return;
        // The user may correct the scale or leave without a model.
        oCCpbCancel->setEnabled(true);
        oDCsleMassstab->setFocus();
        return;
    }
    // A run without the catalogue's records would replace the model of this name with one of
    // the fixed rows alone: the catalogue must be open (another workstation may have held it
    // when the dialog was made).
    if (!catalogue_->Used()) catalogue_ = std::make_unique<MyServer>(catalogueTable_, true, false);
    if (!catalogue_->Used()) {
        gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("TB-Darstellungsmodell"),
            QStringLiteral("Der Objektkatalog %1 kann nicht geöffnet werden:\r\n%2\r\nDas Darstellungsmodell wurde "
                           "nicht erzeugt.")
                .arg(catalogueTable_, catalogue_->ErrorText()),
            gui::MB_OK | gui::MB_ICONSTOP);
        return;
    }
    oCCpbCancel->setEnabled(false);
    CreateTBDA();
}

void wdlgTBDA::PBCancel() {
    closeTables();
    EndDialog(1);
}

bool wdlgTBDA::QueryClose() {
    closeTables();
    return true;
}

void wdlgTBDA::CancelCommand() {
    QueryClose();
    EndDialog(2);
}

void wdlgTBDA::PBOptions() {
    // The options' one owner is this dialog: closed from inside them (its owner, the catalogue
    // window, taken by a client's request), it takes them with it.
    const QPointer<wdlgTBOptions> options(new wdlgTBOptions(this));
    options->Show();
    delete options.data();
}

wdlgTBDA& wdlgTBDA::WriteTB(qint64 modelId, const DisplayModelDefinition& definition) {
    writer_->write(modelId, definition);
    return *this;
}

void wdlgTBDA::CreateTBDA() {
    DisplayModelRequest request;
    request.name = oDCsleName->text();
    request.description = oDCsleBeschreibung->text();
    // PBStart let only a whole number above 0 through.
    request.scale = oDCsleMassstab->text().trimmed().toDouble();
    request.neutral = oDCchkNeutral->isChecked();
    request.boundaries = oDCchkGrenzen->isChecked();
    request.blackWhite = oDCchkSW->isChecked();
    request.colour = oDCchkFarbe->isChecked();
    oDCftAnzahl->setText(QString::number(catalogue_->Used() ? catalogue_->Count() : 0));

    request.user = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-NAME"));
    const QString service = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-Dienst"));
    oCCpbStart->setEnabled(false);
    // A box serves other calls: the catalogue window, the dialog's owner, may go with it, and the
    // dialog with the window; nothing of it is touched afterwards then.
    const QPointer<wdlgTBDA> self(this);
    auto finish = [this, self] {
        if (self) oCCpbCancel->setEnabled(true);
    };

    if (!control_.CreateEmbedding(oDCocxTopobase)) {
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"),
                                              QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!"),
                                              gui::MB_OK | gui::MB_ICONSTOP);
        finish();
        return;
    }
    control_.Hide();
    control_.OpenWithoutDialog(request.user, password_, service);
    if (control_.IsOpen() <= 0) {
        control_.Close();
        finish();
        return;
    }
    const DisplayModelOutcome outcome = generateDisplayModel(
        control_, *writer_, *catalogue_, request,
        [this](std::uint32_t i, std::uint32_t count) { oDCpbElems->setValue(count ? int(i * 100 / count) : 0); });
    // The generation has committed the model whole or rolled all of it back.
    control_.Close();
    if (!outcome.message.isEmpty())
        gui::ModalSeam::instance().messageBox(this, QStringLiteral("Fehler!"), outcome.message,
                                              gui::MB_OK | gui::MB_ICONSTOP);
    finish();
}

}  // namespace marovelion
