// The generic table window: a table file dropped onto the shell opens in it. It is a data
// window over that table (shared, read-write), captioned "Datenbank anzeigen: <file>", with
// StandardShellMenu and its toolbar above a form of every field (name and value) and the
// browse view. It opens in form view.
//
// The menu items and toolbar buttons call the window's members by name: its own ENDWINDOW
// (close) and the moves GOTOP, SKIPPREVIOUS, SKIPNEXT and GOBOTTOM (the save question below
// comes first), and the record commands every data window has (DS_NEU, DS_DELETE, DS_COPY,
// VIEWTABLE, VIEWFORM). An item the window has no member for (DDEOBJZEIG) shows its name in the shell's
// status bar. Date fields are shown, not edited, in the form.
//
// Moving on (a new record and a copy too) or closing it (its menu, its frame, the program's end) with typing in the
// form that is not in the record, or with a new record not yet written, asks "Soll ich die geänderten Daten
// speichern?": "Ja" saves (a refusal is told and the window stays on its record), "Nein" drops the typing, "Abbrechen"
// keeps the window where it is, open, and with it the program.
#pragma once

#include "lib/my_data_window.h"
#include "platform/base/result.h"
#include "platform/gui/menu.h"

#include <functional>
#include <memory>

class MyServer;
class MyServerDataSource;
class QToolBar;

namespace marovelion {

class MYSHELLWINDOW;

class STDDATAWINDOW : public MyDataWindow {
    Q_OBJECT
public:
    // Over a table the caller opened (Used()): one that cannot be opened gets no window.
    STDDATAWINDOW(MYSHELLWINDOW& shell, const QString& file, std::unique_ptr<MyServer> table);
    // Opens the table itself (shared, read-write); a table that cannot be opened leaves the
    // window without one.
    STDDATAWINDOW(MYSHELLWINDOW& shell, const QString& file);
    ~STDDATAWINDOW() override;

    // How a typed text becomes what a character field keeps, for a table that a subsystem knows
    // to keep more than free text there (the catalogue keeps numbers as text, read by the CAD
    // side with a point): the finder answers the reading for a table, or none for free text.
    // Every table window asks it when it opens; the subsystem registers it at start-up.
    using TextReading = std::function<platform::Result<QString>(const QString& field, const QString& text)>;
    using TextReadingFinder = std::function<TextReading(const MyServer& table)>;
    static void setTextReadingFinder(TextReadingFinder finder);

    platform::gui::Menu& Menu() const { return *menu_; }
    QToolBar* ToolBar() const { return toolbar_; }
    MyServer& Server() const { return *server_; }
    // Runs a menu item's command as choosing it does.
    void MenuCommand(const QString& name);

protected:
    // How the form's text for a character field becomes what the table keeps, for a table that
    // keeps more than free text there (MyServerDataSource::SetTextReading).
    void SetTextReading(TextReading reading);
    bool OwnMember(const QString& upperName) override;
    // "&Neu" and "&Kopieren" leave the record as a move does: the save question first.
    bool MayLeaveRecord() override { return askToSave(); }
    void closeEvent(QCloseEvent* event) override;
    // The save question's "Ja": writes the form into the record and saves it; false (told) when
    // it was refused. A window whose rows carry more than their fields (a code that names one
    // row) saves as its own saves do.
    virtual bool saveForm();

private:
    // The save question when the form or the buffer holds what the record does not: true when
    // the window may go on (saved, or the typing dropped), false after "Abbrechen" or a refusal.
    bool askToSave();
    // Whether the form or the buffer holds what the record does not.
    bool formChanged() const;
    void buildForm();
    void buildToolBar();
    void move(bool (*step)(MyServer&));

    MYSHELLWINDOW& shell_;
    std::unique_ptr<MyServer> server_;
    std::unique_ptr<MyServerDataSource> source_;
    std::unique_ptr<platform::gui::Menu> menu_;
    QToolBar* toolbar_ = nullptr;
};

}  // namespace marovelion
