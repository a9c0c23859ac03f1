// MRV2000: the application object of Marovelion and the automation object that clients of
// "Marovelion2000.Application" reach (the class object at "/" of the program's bus name).
//
// Construction (INIT): rewrites the server's registration in HKEY_CLASSES_ROOT, handles the
// registration switches of the command line, starts the local server and registers the class
// object. A program started by a user locks the server so that it does not end when its last
// client lets go; one started for automation ("/Automation") ends after its last client.
//
// Registration switches (in the arguments after the program path, upper-cased, searched as
// substrings, each with "/" or "-"): REGISTER, UNREGISTER, REGSERVER, UNREGSERVER, carried out
// in that order; the last one present decides the box: "Server successfully registered!" or
// "... unregistered!" under "Command Line Switch Processing" for the first two, none for the
// others. Any switch sets REGISTRATIONEXIT; the program then ends without START.
//
// Standard members: APPLICATION, APPLICATIONWINDOW (the shell's automation object),
// COMCOMPONENT, DEFAULTFILEPATH (get/put),
// DEFAULTVALUEDEFINITION, FULLNAME, FULLNAMEDIRECTORY, INTERACTIVE (get/put), NAME, PARENT,
// PROCESSCOMMANDLINE, QUIT, REGISTERCOMPONENT, REGISTRATIONEXIT, UNREGISTERCOMPONENT,
// VISIBLE (get/put), WORKINGDIRECTORY, START, LFLBILOPEN (get/put); and the requests of
// automation_requests.h. Every call is answered: a malformed one (unknown member, wrong number
// or type of arguments) answers nothing and writes "ActiveX-Anfrage fehlerhaft: ..." to the log.
//
// One MRV2000 per process (the process's application object, MRV2000::instance()).
#pragma once

#include "platform/com/automation_object.h"
#include "platform/com/local_server.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MyServer;

namespace marovelion {

class MYSHELLWINDOW;
class dbNutzZuOrd;
class dbStadtbau;
class dbVDKS;

class MRV2000 : public platform::com::AutomationObject {
    Q_OBJECT
public:
    // The arguments are the command line (program path first); the default takes the
    // process's own. programPath overrides the module file name (Windows form); tests use it.
    explicit MRV2000(QStringList arguments = {}, QString programPath = {});
    ~MRV2000() override;

    static MRV2000* instance();

    // --- Standard members -------------------------------------------------------------------
    bool REGISTERCOMPONENT();
    // Answers whether the server's entries are gone (a failure was told in a box).
    bool UNREGISTERCOMPONENT();
    void PROCESSCOMMANDLINE();
    // The start-up (startup.h) and, when it built the shell, the message loop; answers when the
    // loop ended, with the process-wide values released (the log closed).
    void START();
    void QUIT();

    bool registrationExit() const { return registrationExit_; }
    const QString& fullName() const { return fullName_; }
    QString fullNameDirectory() const;
    QString workingDirectory() const { return fullNameDirectory(); }
    QString defaultFilePath();
    // Text only; answers the stored path.
    QString setDefaultFilePath(const platform::com::Variant& value);
    bool visible() const { return visible_; }
    bool setVisible(const platform::com::Variant& value);
    bool interactive() const;
    platform::com::LocalServer* comComponent() const { return server_.get(); }
    // The shell window; none before START built it (or after a start that ended early).
    MYSHELLWINDOW* applicationWindow() const;
    // START sets it; tests that drive the object without START give it one.
    void setApplicationWindow(MYSHELLWINDOW* shell);
    bool balanceWindowOpen() const { return balanceOpen_; }

    // Called after every automation call has been answered (test hooks flush what they saw).
    void setAfterCallHook(std::function<void()> hook) { afterCall_ = std::move(hook); }

    platform::Result<platform::com::Variant> invoke(platform::com::CallContext& call) override;
    platform::Result<platform::com::Variant> malformedCall(platform::com::CallContext& call,
                                                           platform::com::CallError error,
                                                           const QString& message) override;

    // --- Automation requests (automation_requests.cpp) --------------------------------------
    void SHOWGESETZ(const QString& law);
    QString GETSYSTEMINFO(const QString& key);
    void SHOWMESSAGE(const QString& type, const QString& text);
    int COPY(const QString& text);
    QString OPENARCINFODB();
    QString OPENSTADTBAUDB();
    QString OPENVDKSDB();
    QString CLOSEARCINFODB();
    QString CLOSESTADTBAUDB();
    QString CLOSEVDKSDB();
    QString CODEARCINFOTOMRV(const QString& code);
    QString CODESTADTBAUTOMRV(const QString& code);
    QString CODEVDKSTOMRV(const QString& code);
    QString GETVDKSDESCRIPTION(const QString& code);
    QString GETVDKSSPECIFY(const QString& code);
    QString GETVDKSFIELD(const QString& field, const QString& code);
    int IMPORTPOINTSFROMDB();
    void STARTOBJVW(const QString& code, const platform::com::Variant& page);
    // Table access (automation_tables.h); CREATEDB is the free function there.
    platform::com::AutomationObject* OPENDB(const QString& file);

    bool arcInfoOpen() const;
    bool stadtbauOpen() const;
    bool vdksOpen() const;

private:
    // QUIT once every window inside the shell closed through its own close; nothing when one
    // stays open.
    void quitAfterWindowsClosed();
    void addStandardMembers();
    void addRequestMembers();
    QString lookUp(std::unique_ptr<MyServer>& slot, const std::function<MyServer*()>& make, const QString& code,
                   const QString& field, bool checkPosition);

    QStringList arguments_;
    QString fullName_;
    std::unique_ptr<platform::com::LocalServer> server_;
    bool visible_ = false;
    QString defaultFilePath_;
    bool registrationExit_ = false;
    QPointer<MYSHELLWINDOW> shell_;
    bool balanceOpen_ = false;
    qint32 savedForegroundLockTimeout_ = 0;
    bool foregroundLockSaved_ = false;
    std::unique_ptr<MyServer> arcInfo_;
    std::unique_ptr<MyServer> stadtbau_;
    std::unique_ptr<MyServer> vdks_;
    std::unique_ptr<platform::com::AutomationObject> component_;
    std::function<void()> afterCall_;
    bool quitting_ = false;
};

// Whether a balance viewer is open (the application object's LFLBILOPEN); false without an
// application object. The balances ask it before they open their definition window.
bool BalanceViewerOpen();

}  // namespace marovelion
