// The first page of the project window, "&Projektinformationen": the project record of the
// open project with its name, six directories, creation and last-edit date and time and the
// free description.
//
// The page shares the project window's table object (given, else its owner's), so page and
// window see one record buffer. The description is saved by PB_CHANGEINFO; the name and the
// directories by PB_CHANGE, which warns first and offers to close the project. The six "..."
// buttons pick one directory each (kept in the buffer until PB_CHANGE); PBCHANGEDRIVE and
// PBCHANGEDIR change the drive or the base directory of all six and save at once.
//
// A save takes the record lock first: when another workstation holds it, the page says so in
// a German message and keeps the edits (and its save button enabled), so the user can try
// again. A record deleted meanwhile (here or at another workstation) is not written: the page
// says so and keeps the edits in its controls. The drive and base directory changes leave every
// path that does not begin with a drive letter, a colon and a backslash as it is.
#pragma once

#include "lib/my_data_window.h"

#include <QStringList>

#include <functional>
#include <map>

class MyServer;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class sleStandard;

namespace marovelion {

class TAB_INFO_Gen : public MySubDataWindow {
    Q_OBJECT
public:
    TAB_INFO_Gen(QWidget* owner, int controlId = 0);

protected:
    virtual void PB_CHANGEINFO() {}
    virtual void PB_CHANGE() {}
    virtual void PBCHANGEDRIVE() {}
    virtual void PBCHANGEDIR() {}
    virtual void PBSUCHEZ_PFAD() {}
    virtual void PBSUCHER_PFAD() {}
    virtual void PBSUCHES_PFAD() {}
    virtual void PBSUCHET_PFAD() {}
    virtual void PBSUCHEK_PFAD() {}
    virtual void PBSUCHEM_PFAD() {}
    // An edit's text changed, typed or set by the program.
    virtual void EditChange(QWidget* /*edit*/) {}

    QGroupBox* oDCGB_VERZEICHNISSE;
    sleStandard* oDCP_NAME;
    sleStandard* oDCFIRSTTIME;
    sleStandard* oDCFIRSTWRITE;
    sleStandard* oDCLASTTIME;
    sleStandard* oDCLASTWRITE;
    sleStandard* oDCZ_PFAD;
    sleStandard* oDCR_PFAD;
    sleStandard* oDCS_PFAD;
    sleStandard* oDCT_PFAD;
    sleStandard* oDCK_PFAD;
    sleStandard* oDCM_PFAD;
    QPushButton* oCCPB_CHANGE;
    QGroupBox* oDCGB_INFO;
    QPlainTextEdit* oDCINFO;
    QPushButton* oCCPB_CHANGEINFO;
    QGroupBox* oDCGROUPBOX2;
    QPushButton* oCCPBSUCHEZ_PFAD;
    QPushButton* oCCPBSUCHER_PFAD;
    QPushButton* oCCPBSUCHES_PFAD;
    QPushButton* oCCPBSUCHET_PFAD;
    QPushButton* oCCPBSUCHEK_PFAD;
    QPushButton* oCCPBSUCHEM_PFAD;
    QPushButton* oCCPBCHANGEDRIVE;
    QPushButton* oCCPBCHANGEDIR;
};

class TAB_INFO : public TAB_INFO_Gen {
    Q_OBJECT
public:
    // `table` null: the owner's table (the project window's project table object).
    TAB_INFO(QWidget* owner, int controlId = 0, platform::gui::DataServer* table = nullptr, const QString& extra = {});

    void PB_CHANGEINFO() override;
    void PB_CHANGE() override;
    void PBCHANGEDRIVE() override;
    void PBCHANGEDIR() override;
    void PBSUCHEZ_PFAD() override { pickDirectory(oDCZ_PFAD); }
    void PBSUCHER_PFAD() override { pickDirectory(oDCR_PFAD); }
    void PBSUCHES_PFAD() override { pickDirectory(oDCS_PFAD); }
    void PBSUCHET_PFAD() override { pickDirectory(oDCT_PFAD); }
    void PBSUCHEK_PFAD() override { pickDirectory(oDCK_PFAD); }
    void PBSUCHEM_PFAD() override { pickDirectory(oDCM_PFAD); }

    // The controls' values (the names are the record's fields).
    QString P_NAME() const;
    QString INFO() const;
    QString Directory(const QString& field) const;
    bool InfoSaveEnabled() const;
    bool ChangeSaveEnabled() const;

    // The drive paths of C: to Z: that can be made current, as "C:".."Z:"; the current drive
    // and directory are the same afterwards.
    static QStringList ALLDRIVES();
    // The path moved to another drive or below another base directory; nullopt-like empty
    // text when the path has no drive root ("X:\") to work from.
    static QString pathOnDrive(const QString& path, const QString& drive);
    static QString pathBelowBase(const QString& path, const QString& base);

protected:
    void EditChange(QWidget* edit) override;
    bool OwnMember(const QString& upperName) override;
    void showEvent(QShowEvent* event) override;

private:
    void POSTINIT();
    void showDirectoryPictures();
    void pickDirectory(sleStandard* edit);
    // Writes the fields into the record under its lock and saves; false (after telling the
    // user) when the lock is held elsewhere or the save failed.
    bool saveUnderLock(const QStringList& fields);
    // A value the register refused for `field`: the record's buffer is dropped, the lock let go,
    // the user told in one box that names the field by its caption; answers false.
    bool refused(MyServer* server, const QString& field);
    // After the lock: the record deleted (here or elsewhere) is told, the lock let go, the page
    // keeping the edits; answers whether it was.
    bool recordGone(MyServer* server);
    // A changed name that the wizard would refuse is refused here too, with its message.
    bool renamingAllowed();
    void changeAllDirectories(const std::function<QString(const QString&)>& change);
    sleStandard* directoryEdit(const QString& field) const;
    // The picks the directory edits still show.
    std::map<QString, QString> waitingPicks() const;
    MyServer* record() const;

    platform::gui::DataServer* table_ = nullptr;
    // The directories picked into the record's buffer, waiting for "S&peichern" (field, path).
    std::map<QString, QString> picked_;
    bool filling_ = false;
};

}  // namespace marovelion
