// Marovelion's link to AutoCAD: start and attach, set-up, drawings, the command channel,
// operations, properties and windows.
//
// AcadLink holds the link's process-wide values (`OACAD`, `gcAcadVersion`, `gcAcadCaption`)
// and its routines; acadLink() is the program's one instance. What the routines read of the
// program's settings file and directories comes in through AcadSettings, so that tests set it.
//
// No routine raises an error to its caller. Calls into AutoCAD follow the retry rule
// (acad_retry.h) on the link's clock: a failing call is repeated for up to 60 seconds, then
// given up silently. Where nothing could ever answer (no AutoCAD object, or the process that
// served it has left the bus) a call is given up at once instead: that AutoCAD cannot come
// back within the 60 seconds, and waiting would hold the program for minutes at a start
// without AutoCAD.
//
// Texts sent with ACADCMD go unchanged; whoever puts data into a command builds it with
// LispCall / commandArgument (acad_lisp.h), or sends it with sendLisp(), which logs and drops
// a refused expression.
#pragma once

#include "app/core/cad/acad_clock.h"
#include "app/core/cad/acad_lisp.h"
#include "app/core/cad/acad_names.h"
#include "platform/com/automation_client.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace marovelion {

// What the link reads of the program's settings and directories.
struct AcadSettings {
    // korvalin.ini through the program's settings object: section, key -> text ("" absent).
    std::function<QString(const QString& section, const QString& key)> ini;
    QString workingDirectory;  // the program's working directory (log lines)
    QString sysPath;           // the SYS directory, ending in "\SYS\"
    // Top-level windows of the desktop: the handle of one whose title equals `title`
    // (ignoring case), 0 for none; and showing one maximised in the foreground. Empty: the
    // windows of this process and those published by other programs (platform/dde/desktop_windows.h).
    std::function<quint64(const QString& title)> findWindow;
    std::function<void(quint64 handle)> showWindow;
};

enum class AcadOperation { LOADARX, QUIT, ZOOMEXTENTS, SAVEAS, OPEN, LISTARX, UNLOADARX, Other };
enum class AcadProperty { SUPPORTPATH, PRINTERSTYLESHEETPATH, ACTIVEPROFILE, CAPTION, VISIBLE, ACTIVEDOCUMENT, Other };

class AcadLink {
public:
    using Variant = platform::com::Variant;
    using VariantList = platform::com::VariantList;

    explicit AcadLink(AcadSettings settings = {}, AcadClock* clock = nullptr);
    ~AcadLink();

    AcadSettings& settings() { return settings_; }
    void setClock(AcadClock* clock);  // nullptr: the steady clock
    AcadClock& clock() { return *clock_; }

    // The AutoCAD application object (null: not attached), AutoCAD's ACADVER answer, and the
    // caption read by the latest ACADCMD (no value before the first one or when it failed).
    platform::com::AutomationClient OACAD;
    QString gcAcadVersion;
    std::optional<QString> gcAcadCaption;

    // Start and attach.
    void ACADSTART();

    // Version, profile and support path.
    bool CHKACADCURVER();
    Variant ACADVAR(const QString& name);
    bool CHKACADPROFILE(const QString& profile);
    // TRUE when nothing needs a restart of the CAD program: the support path held every entry
    // of ours, or could not be read and was left alone, or the CAD program refused the entries
    // added (told in a box: a restart would find the same path).
    bool CHKACADSUPPORTPATH(const QString& sysPath, const QString& productName);
    bool SETACADCAPTION(const QString& caption = {});

    // Drawings.
    void ACADNEW(const QString& templateName = {});
    // TRUE when the file was missing and a new drawing now is that file (begun and saved);
    // FALSE when an existing file was opened or the new drawing could not be saved.
    bool ACADOPEN(const QString& fileName, const QString& templateName);

    // Command channel.
    void ACADCMD(const QString& command);
    bool CHKOLEOPEN();
    // Sends a LISP expression built from data; a refused one is logged and not sent.
    void sendLisp(const LispCall& call);

    // Operations, properties, windows.
    Variant ACADMETHOD(AcadOperation operation, const VariantList& args);
    Variant ACADGETPROPERTY(AcadProperty property);
    void ACADSETPROPERTY(AcadProperty property, const Variant& value);
    quint64 ACADHANDLE();
    void ACADSHOW();
    void ACADUNLOADARX(const QStringList& names);
    static QString GETACADVERSION();

    // The ProgID the settings name ([System] ACADVERSION).
    QString progId() const;
    // A top-level window of the desktop by its title (see AcadSettings::findWindow); 0 none.
    quint64 findWindowByTitle(const QString& title) const;
    // Whether a call into AutoCAD can still be answered by anyone (see the file comment).
    bool acadReachable() const;

private:
    struct Started;
    // Begins a new drawing; answers the document begun, or a null handle when none was.
    platform::com::AutomationClient beginNewDrawing(const QString& templateName);
    QString iniString(const QString& section, const QString& key) const;
    AcadSettings settings_;
    AcadClock* clock_;
    std::unique_ptr<AcadClock> ownClock_;
};

// The program's link.
AcadLink& acadLink();

// Brings the top-level window with that title to the foreground as it is (not maximised):
// this process's windows first (exact title), then those other programs publish
// (platform/dde/desktop_windows.h). False when no window has the title.
bool BringWindowToFront(const QString& title);

// Calls on automation objects that hand a failure to the current error handler (and answer
// no value when the handler lets the work go on).
namespace acadcall {
platform::com::Variant invoke(const platform::com::AutomationClient& object, const QString& member,
                              platform::com::CallKind kind, const platform::com::VariantList& args = {});
platform::com::AutomationClient object(const platform::com::Variant& value);
}  // namespace acadcall

}  // namespace marovelion
