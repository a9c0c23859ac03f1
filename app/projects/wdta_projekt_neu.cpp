/*
 * Builds the new-project wizard window and runs it. The base class lays out the controls once and
 * routes clicks and text changes to virtual handlers; the derived class moves page_ from 1 to 8
 * and shows, hides and refills those same controls. Each confirmed page leaves its text in
 * confirmed_, from which later proposals, the way back and the final record are drawn. PB_FERTIG
 * turns these values into a project, and only after the record is added does it tell the shell.
 * Once ended_ is set, the button handlers do nothing and the object waits for its deferred
 * deletion.
 */
#include "app/projects/wdta_projekt_neu.h"

#include "app/core/common/menu_path_functions.h"
#include "app/core/common/path_functions.h"
#include "app/core/common/program_icons.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/projects/new_project.h"
#include "app/projects/project_name_check.h"
#include "app/projects/project_paths.h"
#include "app/projects/wsdta_neues_projekt_bild.h"
#include "lib/sle_standard.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/refusal_box.h"
#include "platform/xbase/functions.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace marovelion {

namespace {

struct PageText {
    const char* title;
    const char* info;
};

// Indexed by page_ - 1, so the order of the entries is the order of the pages. The last info text
// is empty because the label that would show it is hidden on page 8. The strings are UTF-8 and
// must be read with fromUtf8.
const PageText kPages[8] = {
    {"Projektname", "Bitte geben Sie im Eingabefeld den Namen für Ihr neues Korvalin Marovelion 5 Projekt ein!"},
    {"Verzeichnis für Zeichnungen",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem die Zeichnungen für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Rasterdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Rasterdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Sachdaten",
     "Bitte geben Sie im Eingabefeld das Verzeichnis an, in dem Sachdaten für dieses Projekt gespeichert werden "
     "sollen.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auf Ihrem PC auswählen!"},
    {"Verzeichnis für Texte und Schriftverkehr",
     "Bitte geben Sie das Verzeichnis an, in dem Texte für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nKorvalin Marovelion 5 wird die Daten aus diesem "
     "Verzeichns im Projektmanager anzeigen. Sie können bequem Ihr Textvearbeitungsprogramm direkt aus Korvalin "
     "Marovelion 5 heraus starten und diese Daten bearbeiten!"},
    {"Verzeichnis für Tabellen",
     "Bitte geben Sie das Verzeichnis an, in dem Tabellen für dieses Projekt gespeichert werden.Sie können das "
     "Verzeichnis auch mit dem Button 'Suchen...' auswählen!\r\nKorvalin Marovelion 5 wird die Daten aus diesem "
     "Verzeichns im Projektmanager anzeigen. Sie können bequem Ihr Tabellenkalkulationsprogramm direkt aus Korvalin "
     "Marovelion 5 heraus starten und diese Daten bearbeiten!"},
    {"Verzeichnis für Multimedia-Daten",
     "Bitte geben Sie das Verzeichnis an, in dem Multimedia-Daten (z.B. Animationen, Videofilme) gespeichert "
     "werden.Sie können das Verzeichnis auch mit dem Button 'Suchen...' auswählen!"},
    {"Projektinformationen", ""},
};

// Cuts blanks at the end only: "  Weiher  " becomes "  Weiher". Leading blanks are part of a
// project's name and have to survive.
QString withoutTrailingBlanks(QString text) {
    text = platform::xbase::Trim(text);
    return text;
}

}  // namespace

// --- Layout ------------------------------------------------------------------------------

WDTAPROJEKTNEU_Gen::WDTAPROJEKTNEU_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdtaProjektNeu_Gen"), false) {
    // The place() calls give a control its id, its object name and its rectangle in the units of
    // this size. The right margin shows the scale: PB_ABBRUCH ends at 219 + 50 = 269, as the group
    // box does at 98 + 171, which leaves 7 of 276.
    setLayoutSize(276, 193);
    setWindowTitle(QStringLiteral("Korvalin Marovelion - Projektassistent"));
    setWindowIcon(ICONEU_Gen());
    oDCFT_PROJEKTNAME =
        place(new QLabel(QStringLiteral("Projektname"), this), 108, QStringLiteral("FT_PROJEKTNAME"), 7, 5, 262, 20);
    oSFNEUESPROJEKTBILD =
        place(new WSDTA_NEUESPROJEKTBILD(this, 100), 100, QStringLiteral("NEUESPROJEKTBILD"), 7, 30, 85, 136);
    oDCGB_PROJEKTNEU = place(new QGroupBox(this), 101, QStringLiteral("GB_PROJEKTNEU"), 98, 28, 171, 138);
    oDCFT_INFO = place(new QLabel(QStringLiteral("Info zur Eingabezeile"), this), 102, QStringLiteral("FT_INFO"), 104,
                       40, 159, 90);
    // Lies over both the info label (40 to 130) and the entry line (140 to 153), since it reaches
    // from 40 to 160. The two sets must therefore never be shown together; PB_WEITER and PB_BACK
    // swap them between pages 7 and 8.
    oDCMLE_INFO = place(new QPlainTextEdit(this), 110, QStringLiteral("MLE_INFO"), 104, 40, 159, 120);
    oDCSLE_NEU = place(new sleStandard(this, 103), 103, QStringLiteral("SLE_NEU"), 104, 140, 159, 13);
    oCCPB_BACK =
        place(new QPushButton(QStringLiteral("< &Zurück"), this), 105, QStringLiteral("PB_BACK"), 98, 173, 50, 14);
    oCCPB_WEITER =
        place(new QPushButton(QStringLiteral("&Weiter >"), this), 104, QStringLiteral("PB_WEITER"), 152, 173, 50, 14);
    // Shares its rectangle with PB_WEITER; BUTTONSHOW keeps just one of the two visible.
    oCCPB_FERTIG =
        place(new QPushButton(QStringLiteral("&Fertig"), this), 107, QStringLiteral("PB_FERTIG"), 152, 173, 50, 14);
    oCCPB_SUCHEN =
        place(new QPushButton(QStringLiteral("&Suchen..."), this), 106, QStringLiteral("PB_SUCHEN"), 7, 173, 50, 14);
    oCCPB_ABBRUCH =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 109, QStringLiteral("PB_ABBRUCH"), 219, 173, 50, 14);
    QFont big(QStringLiteral("MS Sans Serif"), 14);
    big.setBold(true);
    big.setItalic(true);
    oDCFT_PROJEKTNAME->setFont(big);
    oDCFT_INFO->setWordWrap(true);
    oDCFT_INFO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Enter belongs to the page's default button, not to a button the focus happens to be on.
    for (QPushButton* b : {oCCPB_BACK, oCCPB_WEITER, oCCPB_FERTIG, oCCPB_SUCHEN, oCCPB_ABBRUCH})
        b->setAutoDefault(false);
    // The lambdas call virtual methods, so this constructor can do the wiring while the handlers
    // of the derived class run when a click arrives.
    connect(oCCPB_WEITER, &QPushButton::clicked, this, [this] { PB_WEITER(); });
    connect(oCCPB_BACK, &QPushButton::clicked, this, [this] { PB_BACK(); });
    connect(oCCPB_SUCHEN, &QPushButton::clicked, this, [this] { PB_SUCHEN(); });
    connect(oCCPB_FERTIG, &QPushButton::clicked, this, [this] { PB_FERTIG(); });
    connect(oCCPB_ABBRUCH, &QPushButton::clicked, this, [this] { PB_ABBRUCH(); });
    connect(oDCSLE_NEU, &QLineEdit::textChanged, this, [this] { EditChange(oDCSLE_NEU); });
}

QString WDTAPROJEKTNEU_Gen::SLE_NEU() const { return oDCSLE_NEU->text(); }
void WDTAPROJEKTNEU_Gen::setSLE_NEU(const QString& text) { oDCSLE_NEU->setText(text); }
QString WDTAPROJEKTNEU_Gen::MLE_INFO() const { return oDCMLE_INFO->toPlainText(); }
void WDTAPROJEKTNEU_Gen::setMLE_INFO(const QString& text) { oDCMLE_INFO->setPlainText(text); }

// --- Behaviour ---------------------------------------------------------------------------

WDTAPROJEKTNEU::WDTAPROJEKTNEU(MYSHELLWINDOW* shell) : WDTAPROJEKTNEU_Gen(shell), shell_(shell) {
    oSFNEUESPROJEKTBILD->show();
    oSFNEUESPROJEKTBILD->update();
    REFRESHINFOTEXT();
    BUTTONSHOW();
    // Needed once by hand: the entry line starts empty, so no textChanged has come yet that would
    // make EditChange set this state.
    oCCPB_WEITER->setEnabled(false);
    // Stays open for as long as the wizard lives. Whether the opening succeeded is asked in
    // PB_FERTIG and not here, so the pages can be filled in even when the table is held elsewhere.
    table_ = std::make_unique<PM_DB>();
    oDCFT_PROJEKTNAME->setText(QStringLiteral("Namenlos"));
    oDCMLE_INFO->hide();
    // The description takes Enter as the last page's "&Fertig"; Ctrl or Shift with it breaks the line.
    oDCMLE_INFO->installEventFilter(this);
    oDCSLE_NEU->setFocus();
}

bool WDTAPROJEKTNEU::eventFilter(QObject* watched, QEvent* event) {
    if (watched == oDCMLE_INFO && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, which is masked out so that both
        // Enter keys count as plain. With Ctrl or Shift held the test fails and the key goes on to
        // the text field.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (oCCPB_FERTIG->isVisible() && oCCPB_FERTIG->isEnabled()) oCCPB_FERTIG->click();
            // The key is swallowed even if the button could not be clicked, so a plain Enter never
            // puts a line break into the description.
            return true;
        }
    }
    return WDTAPROJEKTNEU_Gen::eventFilter(watched, event);
}

WDTAPROJEKTNEU::~WDTAPROJEKTNEU() {
    if (table_) table_->Close();
}

bool WDTAPROJEKTNEU::HasPicture() const { return !WSDTA_NEUESPROJEKTBILD::Picture().isNull(); }

// Derives the buttons from page_ alone, so it has to run after every change of page_. Whether
// "Weiter" is enabled is not decided here: that follows the text of the entry line in EditChange.
void WDTAPROJEKTNEU::BUTTONSHOW() {
    oCCPB_BACK->setEnabled(page_ > 1);
    oCCPB_WEITER->setVisible(page_ < 8);
    oCCPB_SUCHEN->setVisible(page_ >= 2 && page_ <= 7);
    oCCPB_FERTIG->setVisible(page_ == 8);
    // Enter goes on, and on the last page finishes; hiding "Weiter" must not leave "Zurück"
    // to take over.
    oCCPB_WEITER->setDefault(page_ < 8);
    oCCPB_FERTIG->setDefault(page_ == 8);
}

void WDTAPROJEKTNEU::focusEntry() {
    // Each page opens with the focus where the user types: the entry line, on the last page the
    // description.
    QWidget* entry = page_ == 8 ? static_cast<QWidget*>(oDCMLE_INFO) : static_cast<QWidget*>(oDCSLE_NEU);
    entry->setFocus();
}

// Reads kPages without a range check and relies on page_ staying within 1 to 8, which the guards
// at the top of PB_WEITER and PB_BACK ensure.
void WDTAPROJEKTNEU::REFRESHINFOTEXT() {
    oDCGB_PROJEKTNEU->setTitle(QString::fromUtf8(kPages[page_ - 1].title));
    oDCFT_INFO->setText(QString::fromUtf8(kPages[page_ - 1].info));
}

void WDTAPROJEKTNEU::EditChange(QWidget* control) {
    if (control == oDCSLE_NEU) oCCPB_WEITER->setEnabled(!oDCSLE_NEU->text().isEmpty());
}

// Checks the entry, stores it under the current page, fills the entry line for the next page and
// only then advances. A refusal returns before anything is stored, so page and text stay as they
// were.
void WDTAPROJEKTNEU::PB_WEITER() {
    if (ended_ || page_ > 7) return;
    const QString t = SLE_NEU();
    if (t.isEmpty()) return;
    // After the box the user types on in the entry line, over the refused text.
    const auto refuse = [&](const QString& text) {
        platform::gui::RefusalBox(oDCSLE_NEU, this, QStringLiteral("Neues Projekt"), text,
                                  platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    };
    if (page_ == 1) {
        if (platform::Status s = checkProjectNameForRegister(t); !s.ok()) {
            refuse(s.message());
            return;
        }
        confirmed_[0] = t;
        oDCFT_PROJEKTNAME->setText(t);
        // A directory confirmed earlier wins over a new proposal, even if the user went back and
        // changed the name. The proposal is built from the base directory and the name.
        setSLE_NEU(confirmed_[1].isEmpty() ? proposedDrawingsDirectory(projectBaseDirectory(), t) : confirmed_[1]);
    } else {
        if (platform::Status s = checkDirectoryPath(MAKEFULLPATHNAME(t)); !s.ok()) {
            refuse(s.message());
            return;
        }
        // Stored as typed, so that going back shows the user's own text; PB_FERTIG completes the
        // path again. Page 2 goes to index 1, page 7 to index 6.
        confirmed_[static_cast<size_t>(page_ - 1)] = t;
        const auto next = [&](const QString& proposal) {
            // page_ has not been advanced yet, so this index is the next page's slot: on page 3 it
            // is 3, the value of page 4. On page 7 it would be 7, past the end of the seven
            // entries, which is why that case does not call next.
            const QString& kept = confirmed_[static_cast<size_t>(page_)];
            setSLE_NEU(kept.isEmpty() ? proposal : kept);
        };
        switch (page_) {
        case 2: next(t); break;
        // From "...\Nord\CAD" the proposal is "...\Nord\SACHDAT". A directory that does not end in
        // the expected name, such as "...\cad" in lower case, is proposed again unchanged.
        case 3: next(siblingProposal(t, QStringLiteral("CAD"), QStringLiteral("\\SACHDAT"))); break;
        case 4: next(siblingProposal(t, QStringLiteral("SACHDAT"), QStringLiteral("\\TEXTE"))); break;
        case 5: next(siblingProposal(t, QStringLiteral("TEXTE"), QStringLiteral("\\TABELLEN"))); break;
        case 6: next(siblingProposal(t, QStringLiteral("TABELLEN"), QStringLiteral("\\MULTIMEDIA"))); break;
        case 7:
            oDCFT_INFO->hide();
            oDCSLE_NEU->hide();
            oCCPB_SUCHEN->hide();
            oDCMLE_INFO->show();
            oDCMLE_INFO->setFocus();
            break;
        default: break;
        }
    }
    ++page_;
    BUTTONSHOW();
    REFRESHINFOTEXT();
    if (page_ == 8) oCCPB_SUCHEN->hide();
    focusEntry();
}

// Shows the confirmed value of the page before. What stands unconfirmed in the entry line is
// dropped, while the description keeps its text because its field is only hidden.
void WDTAPROJEKTNEU::PB_BACK() {
    if (ended_ || page_ < 2) return;
    --page_;
    BUTTONSHOW();
    REFRESHINFOTEXT();
    if (page_ == 7) {
        description_ = MLE_INFO();
        oDCMLE_INFO->hide();
        oDCFT_INFO->show();
        oDCSLE_NEU->show();
        oCCPB_SUCHEN->show();
    }
    setSLE_NEU(confirmed_[static_cast<size_t>(page_ - 1)]);
    focusEntry();
}

void WDTAPROJEKTNEU::PB_SUCHEN() {
    // The picker opens where the entry line points, or at the nearest folder above it. Its loop
    // may serve a call that ends the wizard: the folder then goes nowhere.
    const QPointer<WDTAPROJEKTNEU> self(this);
    const QString folder =
        GETPFAD(QStringLiteral("Bitte Verzeichnis wählen"), existingFolderOf(MAKEFULLPATHNAME(SLE_NEU())));
    // self must be tested first: if the wizard was deleted during the picker, ended_ can no longer
    // be read.
    if (!self || ended_) return;
    // An empty folder means the picker was cancelled, and the entry line keeps its text.
    if (!folder.isEmpty()) setSLE_NEU(folder);
}

void WDTAPROJEKTNEU::PB_FERTIG() {
    if (ended_ || page_ != 8) return;
    const auto refuse = [this](const QString& reason) {
        platform::gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("Neues Projekt"),
            QStringLiteral("Das Projekt konnte nicht angelegt werden!\r\n") + reason,
            platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    };
    // The table may have failed to open when the wizard was made; without it neither the number
    // nor the record could be written.
    if (!table_->Used()) {
        refuse(table_->ErrorText());
        return;
    }
    description_ = MLE_INFO();
    // The fields in the order the record takes them; index into confirmed_.
    const std::pair<const char*, int> paths[] = {{"Z_PFAD", 1}, {"T_PFAD", 4}, {"S_PFAD", 3},
                                                 {"R_PFAD", 2}, {"K_PFAD", 5}, {"M_PFAD", 6}};
    NewProject project{confirmed_[0], {}, description_};
    for (const auto& [field, index] : paths)
        project.directories.emplace_back(QString::fromLatin1(field),
                                         MAKEFULLPATHNAME(confirmed_[static_cast<size_t>(index)]));
    // The completed paths are checked once more before anything is written. The first one refused
    // ends the attempt, and the wizard stays on page 8 with all values.
    for (const auto& [field, path] : project.directories) {
        if (platform::Status s = checkDirectoryPath(path); !s.ok()) {
            platform::gui::ModalSeam::instance().messageBox(this, QStringLiteral("Neues Projekt"), s.message(),
                                                            platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
            return;
        }
    }
    // Nothing is announced or opened unless the record was written.
    bool nameTaken = false;
    if (const platform::Result<qint64> added = addProject(*table_, project, &nameTaken); !added) {
        // Made elsewhere since page 1: the same box as there.
        if (nameTaken)
            platform::gui::ModalSeam::instance().messageBox(this, QStringLiteral("Neues Projekt"), added.message(),
                                                            platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        else
            refuse(added.message());
        return;
    }
    // From here on the project exists. The table is closed before the shell opens the project, and
    // the name is copied into a local because the wizard ends before the shell's command runs.
    table_->Close();
    shell_->setPROJEKTCHANGED(true);
    const QString name = withoutTrailingBlanks(confirmed_[0]);
    end();
    shell_->DATEIPROJEKTBEARBEITEN(name, QString(), QString());
}

void WDTAPROJEKTNEU::PB_ABBRUCH() {
    if (ended_) return;
    // What was entered on the pages goes only after the user said so.
    if (page_ > 1 || !SLE_NEU().trimmed().isEmpty()) {
        // The message box runs an event loop in which the wizard can be closed or deleted, so the
        // same guard as in PB_SUCHEN applies afterwards. An untouched first page skips the
        // question.
        QPointer<WDTAPROJEKTNEU> self(this);
        const int answer = platform::gui::ModalSeam::instance().messageBox(
            this, QStringLiteral("Neues Projekt"),
            QStringLiteral("Wollen Sie den Projektassistenten wirklich abbrechen?\r\n"
                           "Ihre Eingaben werden dabei verworfen."),
            platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2);
        if (!self || ended_ || answer != platform::gui::IDYES) return;
    }
    if (table_) table_->Close();
    end();
}

// Can be called repeatedly; only the first call has an effect. ended_ is set before EndDialog, so
// a Closing() arriving from there would not schedule a second deletion. Deletion is deferred
// because callers are still running methods of this object.
void WDTAPROJEKTNEU::end() {
    if (ended_) return;
    ended_ = true;
    EndDialog(0);
    deleteLater();
}

// Reached with ended_ already set when end() came first, and then only the table is closed and the
// base class informed. Otherwise the window itself was closed, and the deletion has to be
// scheduled here.
void WDTAPROJEKTNEU::Closing() {
    if (table_) table_->Close();
    if (!ended_) {  // the close box: as "&Abbrechen"
        ended_ = true;
        deleteLater();
    }
    MyDialogWindow::Closing();
}

}  // namespace marovelion
