// The selection dialog: a search field with incremental search, the list, a sort box,
// "&OK" and "&Abbrechen".
//
// The list comes from entries (a text, optionally with a value), from a text split at "|",
// or from a table: the named fields of every record, trimmed and joined by one blank, with
// the record number as the value (empty lines and deleted records give no entry). The
// captions come from the language library chosen by the language name ("ENGLISH" ->
// MV_ClassesEn.DLL, "ITALIANO" -> MV_ClassesIt.DLL, anything else MV_ClassesDe.DLL), German
// built in. Show() runs it modally and answers 1 for "&OK" (or a double click), 2 when
// cancelled; Auswahl() is the chosen text, nRecno() the chosen entry's value when it is a
// number (the record number of a table entry), else 0.
#pragma once

#include "lib/language_library.h"
#include "lib/my_dialog_window.h"
#include "lib/sle_standard.h"
#include "platform/gui/data_server.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <variant>
#include <vector>

struct AuswahlEntry {
    QString text;
    QVariant value;
};

// A source of entries: none, a list of entries, a "|"-separated text, or a table.
using AuswahlSource = std::variant<std::monostate, std::vector<AuswahlEntry>, QString, platform::gui::DataServer*>;
// Field names: one name (checked against the table) or a list (taken as given).
using AuswahlFields = std::variant<QString, QStringList>;

AuswahlSource AuswahlList(const QStringList& texts);

// The layout; its caption is string 1 of the language library.
class wdlgAuswahl_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    wdlgAuswahl_Gen(QWidget* owner, const LanguageLibrary::Handle& language);

protected:
    virtual void EditChange() {}
    virtual void ListBoxSelect() {}
    virtual void ListBoxClick() {}
    virtual void ButtonClick() {}
    // The OK handler; it answers the button's result.
    virtual int PBOk() { return 1; }

    QLabel* oDCTXTAUSWAHL;
    sleStandard* oDCSLEAUSWAHL;
    QGroupBox* oDCGRBAUSWAHL;
    QListWidget* oDCLSTAUSWAHL;
    QCheckBox* oDCCHKSORT;
    QPushButton* oCCPBOk;
    QPushButton* oCCPBAbbruch;
};

class wdlgAuswahl : public wdlgAuswahl_Gen {
    Q_OBJECT
public:
    // A null title takes string 1 of the language library ("Auswahl").
    wdlgAuswahl(QWidget* owner, const QString& title, const AuswahlSource& source,
                const AuswahlFields& fieldNames = QString(), const QString& language = QStringLiteral("Deutsch"));

    // The library file of a language name.
    static QString LanguageLibraryName(const QString& language);

    void Auswahl(const AuswahlSource& source);
    const QString& Auswahl() const { return chosen_; }
    void Titel(const QString& title);
    int nAuswahl() const { return oDCLSTAUSWAHL->currentRow() + 1; }
    int nRecno() const { return chosenRecord_; }
    const QStringList& FieldNames() const { return fieldNames_; }

    // End the dialog with 1 and 2, and answer that result.
    int PBOk() override;
    int PBAbbruch() override;

    // For tests and callers: the controls.
    sleStandard* SearchField() const { return oDCSLEAUSWAHL; }
    QListWidget* List() const { return oDCLSTAUSWAHL; }
    QCheckBox* SortBox() const { return oDCCHKSORT; }

protected:
    void EditChange() override;
    void ListBoxSelect() override;
    void ListBoxClick() override;
    void ButtonClick() override;

private:
    void setup(const QString& title, const AuswahlSource& source, const AuswahlFields& fields);
    void fill(const std::vector<AuswahlEntry>& entries);
    std::vector<AuswahlEntry> listed() const;
    void selectRow(int row);
    static int recordOf(const QVariant& value);
    // True while the dialog itself changes the list's selection (no selection event then).
    bool settingSelection_ = false;
    QString chosen_;
    QString title_;
    std::vector<AuswahlEntry> fillOrder_;
    std::vector<AuswahlEntry> sortedOrder_;
    QStringList fieldNames_;
    int savedRecord_ = 0;
    bool selecting_ = false;
    int chosenRecord_ = 0;
};
