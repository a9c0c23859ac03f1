// The project list dialog: every project of the register by name, the description of the one
// clicked, and an OK action on it. The deletion dialog derives from it; on its own, OK opens
// the chosen project through the shell.
//
// The dialog holds its own shared handle of the project table (order PROJEKTE) and, while it
// is open, its window handle in the shell's NPROJEKTLADEN; every way out (OK, Abbruch, Esc,
// the close box) closes the handle and sets NPROJEKTLADEN back to 0. An empty register is
// answered with the warning "Es wurde noch kein Projekt angelegt!" and the dialog ends at once
// (Ended() is then true, and the caller does not show it).
//
// Choosing an entry positions the table on the record of that row (its name and its P_NR, which
// the row carries in kProjectNumberRole), so that a name that only begins like another ("NORD",
// "NORDOST"), or another project of the same name, never stands for it.
#pragma once

#include "app/projects/project_table.h"
#include "lib/my_dialog_window.h"

#include <memory>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace marovelion {

class MYSHELLWINDOW;

// The item data role in which a row of the list carries its project's P_NR.
inline constexpr int kProjectNumberRole = 0x0100 + 1;  // Qt::UserRole + 1

class WDLGPROJEKTLADEN_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLADEN_Gen(QWidget* owner);

protected:
    virtual void PB_OK() {}
    virtual void PB_ABBRUCH() {}
    virtual void ListViewMouseButtonDown(QListWidgetItem* /*item*/) {}
    virtual void ListViewMouseButtonDoubleClick(QListWidgetItem* /*item*/) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPushButton* oCCPB_OK;
    QPushButton* oCCPB_ABBRUCH;
    QListWidget* oDCLV_PROJEKTE;
    QPlainTextEdit* oDCMLE_INFO;
    QGroupBox* oDCGB_INFO;
};

class WDLGPROJEKTLADEN : public WDLGPROJEKTLADEN_Gen {
    Q_OBJECT
public:
    explicit WDLGPROJEKTLADEN(MYSHELLWINDOW* shell);
    ~WDLGPROJEKTLADEN() override;

    void PB_OK() override;
    void PB_ABBRUCH() override;
    int PBAbbruch() override {
        PB_ABBRUCH();
        return 2;
    }
    void ListViewMouseButtonDown(QListWidgetItem* item) override;
    void ListViewMouseButtonDoubleClick(QListWidgetItem* item) override;

    QListWidget* List() const { return oDCLV_PROJEKTE; }
    QPlainTextEdit* MLE_INFO() const { return oDCMLE_INFO; }
    // The entry last chosen; null until one is.
    QListWidgetItem* Selected() const { return selected_; }
    bool Ended() const { return ended_; }

protected:
    MYSHELLWINDOW* Shell() const { return shell_; }
    // The dialog's handle of the project table; positioned on the chosen project.
    MyServer& Projects() const { return *table_; }
    // Closes the table, clears NPROJEKTLADEN and ends the dialog with `result`.
    void finish(int result);

private:
    void choose(QListWidgetItem* item);

    MYSHELLWINDOW* shell_;
    std::unique_ptr<PM_DB> table_;
    QListWidgetItem* selected_ = nullptr;
    bool ended_ = false;
};

}  // namespace marovelion
