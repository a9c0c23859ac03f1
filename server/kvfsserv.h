// KVFSSERV: the application object of KVFSServ, the designation server, and the automation
// object that every client of "KVFSServ.Application" reaches (the class object at "/" of the
// program's bus name). One per process; all clients share its open designation table, its
// current record and active order, its code table, its popup and its last message.
//
// Construction (INIT) and resume(): rewrites the server's registration in HKEY_CLASSES_ROOT (every start),
// handles the registration switches of the command line (after a switch the program ends),
// then starts the local server. The class object is claimed on the bus only after the
// start-up work (POSTINIT: work directory, request log, designation table), so that no
// request runs before it is done; a client that creates the server meanwhile waits for the
// bus name. When another instance runs already, this one serves nothing and ends
// (anotherInstanceRuns()), and its clients reach the running one: it looks before its
// start-up (no log line, no box, no table), and once more when it claims the name, for two
// that started together.
//
// The work directory is the directory of the program file (upper case, trailing "\"): the
// settings file korvalin.ini, the profile tables, KV_CODE and the request log lie there.
//
// Every member answers through the generic call. A malformed call (unknown member, wrong
// number or type of arguments) answers the automation layer's error and is written to the
// request log by member name and the layer's reason (never with its argument values).
// Texts from clients that go into the request log have their line breaks replaced by blanks,
// so that no client writes a line of its own making.
#pragma once

#include "platform/com/automation_object.h"
#include "platform/com/local_server.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MyServer;
class MV_LogFile;

namespace marovelion {

class dbCodeUpdate;
class dbObjVerw;
class DesignationPopup;

inline constexpr char kKvfsProgId[] = "KVFSServ.Application";
inline constexpr char kKvfsServerName[] = "_MarovActiveXServer";

class KVFSSERV : public platform::com::AutomationObject {
    Q_OBJECT
public:
    // The arguments are the command line (program path first); the default takes the
    // process's own. programPath overrides the program file (Windows form); tests use it.
    explicit KVFSSERV(QStringList arguments = {}, QString programPath = {});
    ~KVFSSERV() override;

    // The process's application object (GETAPPOBJECT), or nullptr.
    static KVFSSERV* GETAPPOBJECT();

    // Claims the bus name (the class object resumed): from now on requests arrive. False when
    // it could not be claimed or another instance owns it (anotherInstanceRuns()).
    bool resume();

    // --- Housekeeping --------------------------------------------------------------------
    bool REGISTERCOMPONENT();
    bool UNREGISTERCOMPONENT();
    // True when the command line holds no registration switch.
    bool PROCESSCOMMANDLINE();
    void POSTINIT();
    void LOGGING(const QString& text);
    void CLOSELOG();
    // Ends the message loop (after the answer of the current call has left), and with it the
    // loop of every box open now: each closes as one closed without a choice.
    void QUIT();
    // Once the loop has ended: the windows a caller still waits for (the symbol library) close
    // as cancelled, so that their callers get their answers before the server ends.
    void closeWindows();

    bool registrationExit() const { return registrationExit_; }
    bool anotherInstanceRuns() const { return anotherInstance_; }
    platform::com::LocalServer* comComponent() const { return server_.get(); }
    bool interactive() const;

    QString workDir() const { return workDir_; }
    // The directory of the server program (WORKINGDIRECTORY).
    QString workingDirectory() const { return workingDirectory_; }
    // The same directory as the program path spells it: files are opened through it, so
    // that no directory on the way is searched for a name in another case.
    QString fileDir() const { return fullNameDirectory(); }
    QString computerName() const { return computerName_; }
    bool loggingOn() const { return loggingOn_; }
    bool logOpen() const;

    // --- The designation table ---------------------------------------------------------------
    void OPENSERVER();
    // The table, or nullptr when none is open.
    dbObjVerw* server() const { return table_.get(); }
    QString errorMessage() const { return lastMessage_; }
    void setErrorMessage(const QString& text) { lastMessage_ = text; }
    QString caption();

    QString FIELDGET(const QString& field);
    QString SEEK(const QString& key);
    QString SEEKALTCODE(const QString& code);
    QString GETKEYS(const QString& field, const QString& value, const QString& separator);
    void NOTIFY(int code);

    // --- The code conversion table ---------------------------------------------------------
    QString SEARCH_CODE_14(const QString& code);
    QString SEARCH_CODE_MRV(const QString& code);
    QString CODE14TOMRV(const QString& code);
    QString CODEMRVTO14(const QString& code);
    QString CODE_MRV();
    QString CODE_14();
    dbCodeUpdate* codeTable() const { return codeTable_.get(); }

    // --- The popup -----------------------------------------------------------------------------
    // How the popup tree is made; set by the program (the window lives in its own unit).
    using PopupFactory = std::function<DesignationPopup*(KVFSSERV& owner)>;
    static void setPopupFactory(PopupFactory factory);
    QString SHOWPOPUP();
    QString HIDEPOPUP();
    void REFRESHOBJLIST();
    // Drops the popup: the window is hidden and deleted once the calls on its stack returned.
    void CLEARPOPUPWIN();
    // The popup's window tells that it is being destroyed; the owner forgets it when it is the
    // current one.
    void popupDestroyed(DesignationPopup* popup);
    QString POPUPSTATUS() const;
    bool popupVisible() const { return popupVisible_; }
    void setPopupVisible(bool on) { popupVisible_ = on; }
    DesignationPopup* popup() const;

    // Called after every automation call (the test variant flushes its record of boxes).
    void setAfterCallHook(std::function<void()> hook) { afterCall_ = std::move(hook); }

    platform::Result<platform::com::Variant> invoke(platform::com::CallContext& call) override;
    platform::Result<platform::com::Variant> malformedCall(platform::com::CallContext& call,
                                                           platform::com::CallError error,
                                                           const QString& message) override;

private:
    void addStandardMembers();
    void addLookupMembers();
    void addCodeMembers();
    QString fullNameDirectory() const;
    bool setVisible(const platform::com::Variant& value);
    void SHOWMESSAGE(const QString& type, const QString& text);
    void SHOWSERVER();

    QStringList arguments_;
    QString fullName_;
    QString workingDirectory_;
    QString defaultFilePath_;
    bool visible_ = false;
    bool registrationExit_ = false;
    bool anotherInstance_ = false;
    std::unique_ptr<platform::com::LocalServer> server_;
    std::unique_ptr<platform::com::AutomationObject> component_;
    std::unique_ptr<dbObjVerw> table_;
    QString lastMessage_;
    QPointer<QObject> popupObject_;
    DesignationPopup* popup_ = nullptr;
    bool popupVisible_ = false;
    bool makingPopup_ = false;
    std::unique_ptr<dbCodeUpdate> codeTable_;
    std::unique_ptr<MV_LogFile> log_;
    bool loggingOn_ = false;
    QString computerName_;
    QString workDir_;
    QString caption_;
    std::function<void()> afterCall_;
    bool quitting_ = false;
};

}  // namespace marovelion
