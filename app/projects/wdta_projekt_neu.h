// The new-project wizard: eight pages (name, six directories, description), then "&Fertig"
// appends the project record with a number of the counter key "P_NR", makes the directories,
// sets the shell's PROJEKTCHANGED and opens the project. A modeless window; nothing is written
// before "&Fertig", and closing it any other way writes nothing.
//
// Page 1 refuses a name the register holds (compared as a whole name, case and trailing blanks
// aside; a register name that only begins like it is no reason to refuse) and a name that
// cannot be a directory name. Pages 2 to 7 refuse a directory path that could not be made.
// The picture pane shows ProjNeu.BMP of the data directory when it exists.
#pragma once

#include "app/projects/project_table.h"
#include "lib/my_dialog_window.h"

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class sleStandard;

namespace marovelion {

class MYSHELLWINDOW;

class WSDTA_NEUESPROJEKTBILD;

class WDTAPROJEKTNEU_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDTAPROJEKTNEU_Gen(QWidget* owner);

    QString SLE_NEU() const;
    void setSLE_NEU(const QString& text);
    QString MLE_INFO() const;
    void setMLE_INFO(const QString& text);

protected:
    virtual void PB_WEITER() {}
    virtual void PB_BACK() {}
    virtual void PB_SUCHEN() {}
    virtual void PB_FERTIG() {}
    virtual void PB_ABBRUCH() {}
    virtual void EditChange(QWidget* /*control*/) {}

    WSDTA_NEUESPROJEKTBILD* oSFNEUESPROJEKTBILD;
    QGroupBox* oDCGB_PROJEKTNEU;
    QLabel* oDCFT_INFO;
    sleStandard* oDCSLE_NEU;
    QPushButton* oCCPB_WEITER;
    QPushButton* oCCPB_BACK;
    QPushButton* oCCPB_SUCHEN;
    QPushButton* oCCPB_FERTIG;
    QLabel* oDCFT_PROJEKTNAME;
    QPushButton* oCCPB_ABBRUCH;
    QPlainTextEdit* oDCMLE_INFO;
};

class WDTAPROJEKTNEU : public WDTAPROJEKTNEU_Gen {
    Q_OBJECT
public:
    explicit WDTAPROJEKTNEU(MYSHELLWINDOW* shell);
    ~WDTAPROJEKTNEU() override;
    // Finished, cancelled or closed: the wizard only waits to be deleted.
    bool Ended() const { return ended_; }

    void PB_WEITER() override;
    void PB_BACK() override;
    void PB_SUCHEN() override;
    void PB_FERTIG() override;
    void PB_ABBRUCH() override;
    int PBAbbruch() override {
        PB_ABBRUCH();
        return 2;
    }

    int Page() const { return page_; }
    // The confirmed values of pages 1 to 7 (index 0: the name).
    const std::array<QString, 7>& Confirmed() const { return confirmed_; }
    bool HasPicture() const;

protected:
    void EditChange(QWidget* control) override;
    void Closing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BUTTONSHOW();
    void focusEntry();
    void REFRESHINFOTEXT();
    void end();

    MYSHELLWINDOW* shell_;
    std::unique_ptr<PM_DB> table_;
    int page_ = 1;
    std::array<QString, 7> confirmed_;
    QString description_;
    bool ended_ = false;
};

}  // namespace marovelion
