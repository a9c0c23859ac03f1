/*
 * Answers client calls on the application object by way of the shell window, message boxes, the
 * clipboard and three catalogue tables. addRequestMembers() binds each request name to a lambda
 * that checks the kinds of the arguments and then calls the function of that name, whose result
 * goes back as a Variant. Each catalogue table lives in one slot, arcInfo_, stadtbau_ or vdks_,
 * shared by its open and close requests and its look-ups, so a table opened by one request is
 * found open by the next. Look-ups need no open request first, because lookUp() fills an empty
 * slot itself.
 */
#include "app/core/application/automation_requests.h"

#include "app/core/application/automation_tables.h"
#include "app/core/application/lookup_tables.h"
#include "app/core/common/path_functions.h"
#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/seek_key.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace marovelion {

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;
namespace gui = platform::gui;

namespace {

// The literals that keys and box types are compared with below are upper case, so client text has
// to pass through here first; " info " then matches "INFO".
QString normalised(const QString& text) { return platform::xbase::SeekKey(text.trimmed()); }

const QString kCaption = QStringLiteral("Korvalin Marovelion 5");

// Topmost and brought to the foreground, as the box of a request from another program must be.
constexpr unsigned kTopmostForeground = 0x40000u | 0x10000u;

}  // namespace

// Goes through the shell's automation object; without a shell window only the log line is written.
// The dispatch result is discarded, so a failure there does not reach the client.
void MRV2000::SHOWGESETZ(const QString& law) {
    const QString name = normalised(law);
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowGesetz ") + name);
    if (MYSHELLWINDOW* shell = applicationWindow())
        static_cast<void>(shell->Automation()->dispatch(QStringLiteral("SHOWGESETZE"), platform::com::CallKind::Method,
                                                        {Variant(name)}));
}

// Compares the normalised key with fixed names and builds the answer from a directory or from the
// shell. The answer starts empty, and an unknown key leaves it so.
QString MRV2000::GETSYSTEMINFO(const QString& key) {
    const QString k = normalised(key);
    const QString work = workingDirectory();
    QString answer;
    // Works on a copy, so work itself stays as it was. With work "C:\MRV\DBK\" the sibling "SYS"
    // gives "C:\MRV\SYS\"; a path without an upper-case "DBK" comes back unchanged.
    auto replaced = [&work](const char* sibling) {
        QString p = work;
        return p.replace(QStringLiteral("DBK"), QLatin1String(sibling), Qt::CaseSensitive);
    };
    if (k == QLatin1String("LAUFWERK")) {
        // The drive is taken from the process's current directory, not from work, so it can differ
        // from the drive in the path answers. A Windows path "C:\DATA" gives "C:".
        answer = platform::fs::windowsPath(QDir::currentPath()).left(1) + u':';
    } else if (k == QLatin1String("DBK-PFAD")) {
        answer = work;
    } else if (k == QLatin1String("SYS-PFAD")) {
        answer = replaced("SYS");
    } else if (k == QLatin1String("GFK-PFAD")) {
        answer = replaced("GFK");
    } else if (k == QLatin1String("USR-PFAD")) {
        answer = replaced("USR");
    } else if (k == QLatin1String("PRG-PFAD")) {
        answer = replaced("PRG");
    } else if (k == QLatin1String("DGM-PFAD")) {
        answer = replaced("DGM");
    } else if (k == QLatin1String("AKTIVES-PROJEKT")) {
        // Without a shell the project name, and so the answer, is empty. Otherwise the name is
        // turned into a plain token: "Alter Markt" becomes "ALTER_MARKT".
        const QString project = shell_ ? shell_->AKTIVESPROJEKT() : QString();
        answer = STRNOUMLAUT(project).toUpper().replace(u' ', u'_');
    }
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetSystemInfo ") + k);
    return answer;
}

// The type settles icon, caption and message, and one call at the end shows the box. KVNT_INFO is
// the only type that leaves before that call.
void MRV2000::SHOWMESSAGE(const QString& type, const QString& text) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowMessage ") + type + u' ' + text);
    const QString t = normalised(type);
    QString message = text;
    // "A|B" is shown as two lines. The branch for unknown types replaces this text entirely, so
    // there the client's message appears only in the log.
    message.replace(u'|', QStringLiteral("\r\n"));
    unsigned icon = 0;
    QString caption = kCaption;
    if (t == QLatin1String("INFO")) {
        icon = gui::MB_ICONINFORMATION;
    } else if (t == QLatin1String("WARNING")) {
        icon = gui::MB_ICONWARNING;
    } else if (t == QLatin1String("ERROR")) {
        icon = gui::MB_ICONERROR;
    } else if (t == QLatin1String("KVNT_INFO")) {
        // The shell gets this object as the argument of SHOWINFO. The text plays no part here, and
        // without a shell nothing is shown.
        if (MYSHELLWINDOW* shell = applicationWindow())
            static_cast<void>(shell->Automation()->dispatch(QStringLiteral("SHOWINFO"), platform::com::CallKind::Method,
                                                            {Variant(static_cast<AutomationObject*>(this))}));
        return;
    } else {
        // The type is quoted in its normalised form, so a client that sent "foo" reads "FOO" in
        // the box.
        icon = gui::MB_ICONINFORMATION;
        caption = QStringLiteral("Programmfehler");
        message = QStringLiteral("Messagebox vom Typ ") + t + QStringLiteral(" nicht verfügbar!");
    }
    // The box has no parent window, so the extra flags are what bring it in front of the calling
    // program's windows.
    gui::ModalSeam::instance().messageBox(nullptr, caption, message, gui::MB_OK | icon | kTopmostForeground);
}

// Answers 1 whether or not a clipboard could be had, so the number does not tell the client that
// the text arrived there.
int MRV2000::COPY(const QString& text) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: Copy (Clipboard)") + text);
    QString content = text;
    content.replace(u'|', QStringLiteral("\r\n"));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(content);
    }
    return 1;
}

namespace {

// Fills an empty slot with a new T, which must derive from MyServer and be constructible without
// arguments. A filled slot is left alone, so a second open neither replaces the table nor moves
// its position.
template <class T>
QString openSlot(std::unique_ptr<MyServer>& slot) {
    if (slot) return QStringLiteral("0");
    slot = std::make_unique<T>();
    return QStringLiteral("1");
}

// Undoes openSlot() and equally the implicit opening in lookUp(). Afterwards the slot is null, so
// the next open or look-up builds a new server.
QString closeSlot(std::unique_ptr<MyServer>& slot) {
    if (!slot) return QStringLiteral("0");
    // Close() has to come before reset(), which destroys the object it is called on.
    slot->Close();
    slot.reset();
    return QStringLiteral("1");
}

}  // namespace

// The open and close requests differ only in slot and table class. After a look-up has already
// filled the slot, the open request answers "0" and the close request "1".
QString MRV2000::OPENARCINFODB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenArcInfoDB()"));
    return openSlot<dbNutzZuOrd>(arcInfo_);
}
QString MRV2000::OPENSTADTBAUDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenStadtbauDB"));
    return openSlot<dbStadtbau>(stadtbau_);
}
QString MRV2000::OPENVDKSDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: OpenVDKSDB"));
    return openSlot<dbVDKS>(vdks_);
}
QString MRV2000::CLOSEARCINFODB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CloseArcInfoDB()"));
    return closeSlot(arcInfo_);
}
QString MRV2000::CLOSESTADTBAUDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CloseStadtbauDB"));
    return closeSlot(stadtbau_);
}
QString MRV2000::CLOSEVDKSDB() {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CloseVDKSDB"));
    return closeSlot(vdks_);
}

// These tell whether the slot holds a server object, no matter whether an open request or a
// look-up put it there.
bool MRV2000::arcInfoOpen() const { return arcInfo_ != nullptr; }
bool MRV2000::stadtbauOpen() const { return stadtbau_ != nullptr; }
bool MRV2000::vdksOpen() const { return vdks_ != nullptr; }

// The common path of all catalogue look-ups: fill the slot if needed, seek the code, read one
// field of the record found. Empty text can mean an unknown code, an unknown field or a field that
// is itself empty; the caller cannot tell these apart.
QString MRV2000::lookUp(std::unique_ptr<MyServer>& slot, const std::function<MyServer*()>& make, const QString& code,
                        const QString& field, bool checkPosition) {
    // make() runs only for an empty slot, and the slot takes ownership of the raw pointer it
    // returns.
    if (!slot) slot.reset(make());
    // A complete key only: "1" must not find "1100".
    if (!slot->SeekExact(platform::xbase::Value(normalised(code)))) return {};
    // FieldPos() gives 1 or more for a field the table has. The test keeps FieldGet() from being
    // asked for an unknown name, which matters most in GETVDKSFIELD, where the client chooses it.
    if (checkPosition && slot->FieldPos(field) <= 0) return {};
    const platform::xbase::Value v = slot->FieldGet(field);
    // Fields of other types are answered as their display text, so the client gets text whatever
    // the field holds; padding blanks are cut off.
    return (v.isText() ? v.textValue() : v.toDisplayText()).trimmed();
}

QString MRV2000::CODEARCINFOTOMRV(const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CodeArcInfoToMrv ") + code);
    // The factory names the same class as the matching open request. The two must stay in step,
    // since either may be the one that fills the slot.
    return lookUp(
        arcInfo_, [] { return new dbNutzZuOrd; }, code, QStringLiteral("CODE_NR"), false);
}
QString MRV2000::CODESTADTBAUTOMRV(const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CodeStadtbauToMrv ") + code);
    return lookUp(
        stadtbau_, [] { return new dbStadtbau; }, code, QStringLiteral("CODE_NR"), false);
}
QString MRV2000::CODEVDKSTOMRV(const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: CodeVDKSToMrv ") + code);
    return lookUp(
        vdks_, [] { return new dbVDKS; }, code, QStringLiteral("CODE_NR"), false);
}
QString MRV2000::GETVDKSDESCRIPTION(const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetVDKSDescription ") + code);
    return lookUp(
        vdks_, [] { return new dbVDKS; }, code, QStringLiteral("DESCRIPT"), true);
}
QString MRV2000::GETVDKSSPECIFY(const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetVDKSSpecify ") + code);
    return lookUp(
        vdks_, [] { return new dbVDKS; }, code, QStringLiteral("SPECIFY"), true);
}
QString MRV2000::GETVDKSFIELD(const QString& field, const QString& code) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: GetVDKSField ") + field + u' ' + code);
    // The field name goes on as the client wrote it; only the code is normalised, inside lookUp().
    return lookUp(
        vdks_, [] { return new dbVDKS; }, code, field, true);
}

int MRV2000::IMPORTPOINTSFROMDB() {
    // The file name is appended without a separator, so workingDirectory() has to end in one.
    const QString program = workingDirectory().toUpper() + QStringLiteral("IMPPOINT.EXE");
    Result<QString> native = platform::fs::nativePath(program);
    if (native.ok() && QFileInfo(native.value()).isFile()) {
        const QString progId = QStringLiteral("vrpoints.application");
        // A running instance is preferred: the || starts a new one only when binding fails. Only
        // success is looked at; the object itself is not handed to the client.
        if (platform::com::bindRunning(progId).ok() || platform::com::createInstance(progId).ok()) return 1;
        return 0;
    }
    gui::ModalSeam::instance().messageBox(
        nullptr, QStringLiteral("Korvalin Marovelion 5 Punktimport"),
        QStringLiteral("Ich habe das Programm zum Importieren der Punkte nicht gefunden!\r\n(IMPPOINT.EXE fehlt!)"),
        gui::MB_OK | gui::MB_ICONERROR);
    return 0;
}

// Passes the code on as it came, without normalising it.
void MRV2000::STARTOBJVW(const QString& code, const Variant& page) {
    platform::com::VariantList args{Variant(code)};
    // An omitted page is left out of the list rather than passed as an empty value, so the shell
    // sees one argument or two.
    if (!page.isMissing() && !page.isNothing()) args << page;
    if (MYSHELLWINDOW* shell = applicationWindow())
        static_cast<void>(shell->Automation()->dispatch(QStringLiteral("EXTRASOBJEKTVERWALTUNG"),
                                                        platform::com::CallKind::Method, args));
}

// Each call makes a new server object, unlike the catalogue tables, which are kept in one slot and
// reused.
platform::com::AutomationObject* MRV2000::OPENDB(const QString& file) { return new MYCOMDBSERVER(file, this); }

// Registers the requests under their upper-case names. The lambdas capture this, so they must not
// be called after this object is gone. The two numbers closing each addMethod() call are the
// fewest and the most arguments accepted.
void MRV2000::addRequestMembers() {
    using R = Result<Variant>;
    // A text argument; a missing one counts as empty where the request allows it.
    auto text = [](CallContext& c, int i, bool allowMissing, QString* out) {
        const Variant& v = c.arg(i);
        if (v.isText()) {
            *out = v.text();
            return true;
        }
        if (allowMissing && (v.isMissing() || v.isNothing())) {
            out->clear();
            return true;
        }
        // Numbers, dates and other kinds are not converted to text; the caller turns this false
        // into a type error naming the argument.
        return false;
    };
    struct OneText {
        const char* name;
        std::function<Variant(const QString&)> run;
    };
    // Requests that take exactly one required text share one wrapper; a new one of that shape
    // needs only a row here. SHOWGESETZ has no result and so returns an empty Variant.
    const OneText oneText[] = {
        {"SHOWGESETZ",
         [this](const QString& a) {
             SHOWGESETZ(a);
             return Variant();
         }},
        {"GETSYSTEMINFO", [this](const QString& a) { return Variant(GETSYSTEMINFO(a)); }},
        {"COPY", [this](const QString& a) { return Variant(COPY(a)); }},
        {"CODEARCINFOTOMRV", [this](const QString& a) { return Variant(CODEARCINFOTOMRV(a)); }},
        {"CODESTADTBAUTOMRV", [this](const QString& a) { return Variant(CODESTADTBAUTOMRV(a)); }},
        {"CODEVDKSTOMRV", [this](const QString& a) { return Variant(CODEVDKSTOMRV(a)); }},
        {"GETVDKSDESCRIPTION", [this](const QString& a) { return Variant(GETVDKSDESCRIPTION(a)); }},
        {"GETVDKSSPECIFY", [this](const QString& a) { return Variant(GETVDKSSPECIFY(a)); }},
        {"OPENDB", [this](const QString& a) { return Variant(OPENDB(a)); }},
    };
    for (const OneText& r : oneText) {
        // The function is copied because r refers to the local table, which no longer exists when
        // a client calls the method.
        auto run = r.run;
        addMethod(
            QLatin1String(r.name),
            [run, text](CallContext& c) -> R {
                QString a;
                if (!text(c, 0, false, &a)) return c.argumentTypeError(0, QStringLiteral("Text"));
                return run(a);
            },
            1, 1);
    }
    addPlainMethods({
        {"OPENARCINFODB", [this] { return Variant(OPENARCINFODB()); }},
        {"OPENSTADTBAUDB", [this] { return Variant(OPENSTADTBAUDB()); }},
        {"OPENVDKSDB", [this] { return Variant(OPENVDKSDB()); }},
        {"CLOSEARCINFODB", [this] { return Variant(CLOSEARCINFODB()); }},
        {"CLOSESTADTBAUDB", [this] { return Variant(CLOSESTADTBAUDB()); }},
        {"CLOSEVDKSDB", [this] { return Variant(CLOSEVDKSDB()); }},
        {"IMPORTPOINTSFROMDB", [this] { return Variant(IMPORTPOINTSFROMDB()); }},
    });
    addMethod(
        QStringLiteral("SHOWMESSAGE"),
        [this, text](CallContext& c) -> R {
            QString type, message;
            // Both arguments may be left out. With none, the type is empty, matches no known name
            // and leads to the box for unavailable types.
            if (!text(c, 0, true, &type)) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!text(c, 1, true, &message)) return c.argumentTypeError(1, QStringLiteral("Text"));
            SHOWMESSAGE(type, message);
            return Variant();
        },
        0, 2);
    addMethod(
        QStringLiteral("GETVDKSFIELD"),
        [this, text](CallContext& c) -> R {
            QString field, code;
            if (!text(c, 0, false, &field)) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!text(c, 1, false, &code)) return c.argumentTypeError(1, QStringLiteral("Text"));
            return Variant(GETVDKSFIELD(field, code));
        },
        2, 2);
    addMethod(
        QStringLiteral("STARTOBJVW"),
        [this, text](CallContext& c) -> R {
            QString code;
            if (!text(c, 0, false, &code)) return c.argumentTypeError(0, QStringLiteral("Text"));
            // The page goes on unchecked as a Variant, because STARTOBJVW itself sorts out an
            // omitted one.
            STARTOBJVW(code, c.arg(1));
            return Variant(static_cast<AutomationObject*>(this));
        },
        1, 2);
    addMethod(
        QStringLiteral("CREATEDB"),
        [text](CallContext& c) -> R {
            QString file, fields;
            if (!text(c, 0, false, &file)) return c.argumentTypeError(0, QStringLiteral("Text"));
            if (!text(c, 1, false, &fields)) return c.argumentTypeError(1, QStringLiteral("Text"));
            return Variant(CREATEDB(file, fields));
        },
        2, 2);
}

}  // namespace marovelion
