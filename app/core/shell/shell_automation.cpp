/*
 * Turns calls from automation clients into calls on the shell window. makeShellAutomation binds
 * member names to lambdas that check and convert the arguments, call the shell and wrap its answer
 * in a Variant. The members come from the automation rows of the command table, from the list that
 * DefineAutomationMembers fills, and from the code here. Rows and list are read while an object is
 * built, so later entries reach only objects built later. The lambdas hold the shell by bare
 * pointer, so the shell must outlive the calls made through the object.
 */
#include "app/core/shell/shell_automation.h"

#include "app/core/common/program_log.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_automation.h"
#include "app/core/shell/window_handles.h"
#include "app/core/windows/about_window.h"
#include "platform/com/automation_object.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace marovelion {

using platform::Result;
using platform::com::AutomationObject;
using platform::com::CallContext;
using platform::com::Variant;

// Goes through the command table anew on each call and keeps its order. Members entered with
// DefineAutomationMembers are not among these names.
QStringList ShellCommandNames() {
    QStringList names;
    for (const ShellCommand* row : MYSHELLWINDOW::Commands())
        if (row->automation) names << row->name;
    return names;
}

namespace {

// The list is created on the first call, so a caller that enters members during static
// initialisation finds it ready whatever the order of the source files.
std::vector<ShellAutomationMember>& definedMembers() {
    static std::vector<ShellAutomationMember> members;
    return members;
}

}  // namespace

// Names are compared exactly, case included. With A and B entered, a call with a new A and a C
// leaves the new A, then B, then C. The lookup runs against the growing list, so of two equal
// names in one call the later wins.
void DefineAutomationMembers(const std::vector<ShellAutomationMember>& members) {
    std::vector<ShellAutomationMember>& defined = definedMembers();
    for (const ShellAutomationMember& member : members) {
        const auto it = std::find_if(defined.begin(), defined.end(),
                                     [&member](const ShellAutomationMember& d) { return d.name == member.name; });
        if (it != defined.end())
            *it = member;
        else
            defined.push_back(member);
    }
}

namespace {

// A progress bar handed to automation clients (SHELLPROGBAR).
class ProgressBarObject : public AutomationObject {
public:
    explicit ProgressBarObject(QProgressBar* bar) : AutomationObject(bar), bar_(bar) {
        addProperty(
            QStringLiteral("POSITION"), [this](CallContext&) -> Result<Variant> { return Variant(bar_->value()); },
            [this](CallContext& c) -> Result<Variant> {
                // A position that is no number is refused: the bar keeps the one it shows.
                if (!c.arg(0).isNumeric()) return c.argumentTypeError(0, QStringLiteral("Zahl"));
                // The cast drops a fraction, so 42.9 sets 42.
                bar_->setValue(static_cast<int>(c.arg(0).number()));
                return Variant();
            });
    }
    QProgressBar* bar() const { return bar_; }

private:
    QProgressBar* bar_;
};

// A window as automation clients get it: its own automation object when it offers one, else
// its handle; nothing for no window.
Variant windowAnswer(QWidget* w) {
    if (!w) return Variant();
    if (AutomationObject* o = automationObjectOf(w)) return Variant(o);
    return Variant(static_cast<qint64>(WindowHandle(w)));
}

// OPENPROJECTS: Count and Item(key).
class ProjectCollection : public AutomationObject {
public:
    // Keeps the shell by reference and asks it at each call, so one collection follows the
    // projects as they open and close. The shell must stay alive as long as the collection is
    // used.
    explicit ProjectCollection(MYSHELLWINDOW& shell) : AutomationObject(&shell), shell_(shell) {
        addProperty(QStringLiteral("COUNT"), [this](CallContext&) -> Result<Variant> {
            return Variant(static_cast<qint64>(shell_.OPENPROJECTS().size()));
        });
        // By P_NR, or by a name that only one open project answers to.
        addMethod(
            QStringLiteral("ITEM"),
            [this](CallContext& c) -> Result<Variant> {
                // The argument's type picks the lookup: a number is cut to a whole P_NR, anything
                // else is read as text and taken for a name.
                if (c.arg(0).isNumeric())
                    return windowAnswer(shell_.OPENPROJECTS().value(static_cast<qint64>(c.arg(0).number())).data());
                return windowAnswer(shell_.OpenProjectNamed(c.arg(0).text()));
            },
            1, 1);
    }

private:
    MYSHELLWINDOW& shell_;
};

// Answers null for no bar. Otherwise the bar's direct children are searched for a wrapper made
// earlier, so repeated reads of SHELLPROGBAR do not pile up objects on the bar.
ProgressBarObject* progressObject(QProgressBar* bar) {
    if (!bar) return nullptr;
    if (auto* existing = bar->findChild<ProgressBarObject*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new ProgressBarObject(bar);
}

}  // namespace

// Ownership goes to the caller. The lambdas may keep self as a bare pointer because self is the
// very object that holds them.
std::unique_ptr<AutomationObject> makeShellAutomation(MYSHELLWINDOW& shell) {
    auto object = std::make_unique<AutomationObject>();
    AutomationObject* self = object.get();
    MYSHELLWINDOW* s = &shell;
    auto answerShell = [self]() -> Result<Variant> { return Variant(self); };

    // Each lambda captures its own copy of name; the loop variable is only a reference into a list
    // that is gone once the loop ends.
    for (const QString& name : ShellCommandNames())
        self->addMethod(
            name,
            [s, name, answerShell](CallContext&) -> Result<Variant> {
                s->MENUCOMMAND(name);
                return answerShell();
            },
            0, 0);

    // The generic members take their arguments by position.
    // The designation code and the catalogue page, either of them may be missing.
    self->addMethod(QStringLiteral("EXTRASOBJEKTVERWALTUNG"), [s, answerShell](CallContext& c) -> Result<Variant> {
        // An argument that is missing or no text becomes an empty string, so the shell gets two
        // strings in either case.
        auto textOf = [&c](int i) { return c.arg(i).isText() ? c.arg(i).text() : QString(); };
        s->EXTRASOBJEKTVERWALTUNG(textOf(0), textOf(1));
        return answerShell();
    });
    self->addMethod(
        QStringLiteral("MENUCOMMAND"),
        [s, answerShell](CallContext& c) -> Result<Variant> {
            s->MENUCOMMAND(c.arg(0).text());
            return answerShell();
        },
        1, 1);
    // The owner as the system's code names a window: its handle or its automation object; the
    // shell when the argument names none (the application object, a window gone meanwhile).
    self->addMethod(
        QStringLiteral("SHOWINFO"),
        [s](CallContext& c) -> Result<Variant> {
            QWidget* owner = nullptr;
            const Variant& named = c.arg(0);
            if (named.isObject())
                owner = windowOfAutomationObject(named.object().local());
            else if (named.isNumeric())
                owner = WindowFromHandle(static_cast<quint64>(named.number()));
            // A lookup that answers null leaves the owner unset, just like a call without an
            // argument, so both fall back to the shell. The client gets true either way.
            SHOWINFO(owner ? owner : s);
            return Variant(true);
        },
        0, 1);
    // run is copied into the lambda, so a member replaced later in the shared list does not change
    // this object.
    for (const ShellAutomationMember& member : definedMembers())
        self->addMethod(
            member.name, [s, run = member.run](CallContext& c) -> Result<Variant> { return run(*s, c); },
            member.minArgs, member.maxArgs);
    self->addMethod(
        QStringLiteral("QUERYCLOSE"), [s](CallContext&) -> Result<Variant> { return Variant(s->QUERYCLOSE()); }, 0, 0);
    // A close event that the window ignores gives the client false. The optional argument is
    // accepted but not read.
    self->addMethod(
        QStringLiteral("CLOSE"), [s](CallContext&) -> Result<Variant> { return Variant(s->close()); }, 0, 1);
    self->addMethod(
        QStringLiteral("DISPATCH"), [](CallContext&) -> Result<Variant> { return Variant(qint64(0)); }, 0, 1);
    self->addMethod(
        QStringLiteral("INIT"), [answerShell](CallContext&) -> Result<Variant> { return answerShell(); }, 0, 1);
    self->addMethod(
        QStringLiteral("DATEIPROJEKTBEARBEITEN"),
        [s, answerShell](CallContext& c) -> Result<Variant> {
            // Missing and nothing both select the default, while an empty text passed on purpose
            // goes through as it is. A call with one argument gives the page TAB_INFO and an empty
            // file.
            const QString page =
                c.arg(1).isMissing() || c.arg(1).isNothing() ? QStringLiteral("TAB_INFO") : c.arg(1).text();
            const QString file = c.arg(2).isMissing() || c.arg(2).isNothing() ? QString() : c.arg(2).text();
            s->DATEIPROJEKTBEARBEITEN(c.arg(0).text(), page, file);
            return answerShell();
        },
        1, 3);
    self->addMethod(
        QStringLiteral("REMOVEPROJEKT"),
        [s](CallContext& c) -> Result<Variant> {
            const quint64 window = c.arg(1).isNumeric() ? static_cast<quint64>(c.arg(1).number()) : 0;
            return Variant(static_cast<qint64>(s->REMOVEPROJEKT(c.arg(0).text(), window)));
        },
        1, 2);
    self->addMethod(
        QStringLiteral("ISOPENPROJEKT"),
        [s](CallContext& c) -> Result<Variant> { return Variant(s->ISOPENPROJEKT(c.arg(0).text())); }, 1, 1);
    self->addMethod(
        QStringLiteral("ADDPROJEKT"),
        [s, answerShell](CallContext& c) -> Result<Variant> {
            // The entry as an array {name, window handle[, P_NR]}.
            const QList<Variant> entry = c.arg(0).array();
            // A handle that is no number would enter the project as open in no window: it could
            // then neither be opened nor deleted.
            if (entry.size() >= 2 && (!entry[1].isNumeric() || (entry.size() >= 3 && !entry[2].isNumeric())))
                return c.argumentTypeError(0, QStringLiteral("{Name, Fensternummer, Projektnummer}"));
            // Two elements are enough: {"A", 5} enters window 5 with project number 0, {"A", 5,
            // 12} enters project number 12. A shorter array enters nothing, though the call still
            // answers the shell.
            if (entry.size() >= 2)
                s->ADDPROJEKT({entry[0].text(), static_cast<quint64>(entry[1].number()),
                               entry.size() >= 3 ? static_cast<qint64>(entry[2].number()) : 0});
            return answerShell();
        },
        1, 1);
    self->addMethod(
        QStringLiteral("REGISTERPROJECT"),
        [s, answerShell](CallContext& c) -> Result<Variant> {
            s->REGISTERPROJECT(WindowFromHandle(static_cast<quint64>(c.arg(0).number())));
            return answerShell();
        },
        1, 1);
    self->addMethod(
        QStringLiteral("UNREGISTERPROJECT"),
        [s, answerShell](CallContext& c) -> Result<Variant> {
            s->UNREGISTERPROJECT(WindowFromHandle(static_cast<quint64>(c.arg(0).number())));
            return answerShell();
        },
        1, 1);

    self->addProperty(
        QStringLiteral("NPROJEKTLADEN"),
        [s](CallContext&) -> Result<Variant> { return Variant(static_cast<qint64>(s->NPROJEKTLADEN())); },
        [s](CallContext& c) -> Result<Variant> {
            // A handle is a whole number from 0: anything else would lose the explorer's, and a
            // second explorer would open beside the first.
            const Variant& handle = c.arg(0);
            // For example 0 and 12 pass, while -1 and 2.5 are refused. NaN is refused too, because
            // it compares unequal even to its own floor. The check must come before the cast
            // below, which would turn 2.5 into 2 and is undefined for -1.
            if (!handle.isNumeric() || handle.number() < 0 || handle.number() != std::floor(handle.number()))
                return c.argumentTypeError(0, QStringLiteral("Fensternummer (ganze Zahl ab 0)"));
            s->setNPROJEKTLADEN(static_cast<quint64>(handle.number()));
            return Variant();
        });
    self->addProperty(
        QStringLiteral("ODDESERVER"), [](CallContext&) -> Result<Variant> { return Variant(); },
        [](CallContext&) -> Result<Variant> { return Variant(); });
    self->addProperty(
        QStringLiteral("AKTIVESPROJEKT"), [s](CallContext&) -> Result<Variant> { return Variant(s->AKTIVESPROJEKT()); },
        [s](CallContext& c) -> Result<Variant> {
            s->setAKTIVESPROJEKT(c.arg(0).text());
            return Variant();
        });
    self->addProperty(
        QStringLiteral("ACTIVEDOCUMENTNAME"),
        [s](CallContext&) -> Result<Variant> { return Variant(s->ACTIVEDOCUMENTNAME()); },
        [s](CallContext& c) -> Result<Variant> {
            s->setACTIVEDOCUMENTNAME(c.arg(0).text());
            return Variant();
        });
    self->addProperty(
        QStringLiteral("PROJEKTCHANGED"), [s](CallContext&) -> Result<Variant> { return Variant(s->PROJEKTCHANGED()); },
        [s](CallContext& c) -> Result<Variant> {
            if (!c.arg(0).isLogical()) return c.argumentTypeError(0, QStringLiteral("Wahrheitswert"));
            s->setPROJEKTCHANGED(c.arg(0).logical());
            return Variant();
        });
    self->addProperty(QStringLiteral("ACTIVEDOCUMENT"),
                      [s](CallContext&) -> Result<Variant> { return windowAnswer(s->ACTIVEDOCUMENT()); });
    // One collection serves the reads of OPENPROJECTS on this object. It gets the shell as its
    // parent, so it goes with the shell and not with the object returned here.
    auto* collection = new ProjectCollection(shell);
    self->addProperty(QStringLiteral("OPENPROJECTS"),
                      [collection](CallContext&) -> Result<Variant> { return Variant(collection); });
    self->addProperty(
        QStringLiteral("SHELLPROGBAR"),
        [s](CallContext&) -> Result<Variant> { return Variant(progressObject(s->SHELLPROGBAR())); },
        [s](CallContext& c) -> Result<Variant> {
            // Only a progress bar is accepted: one handed out by this shell.
            if (c.arg(0).isObject())
                if (auto* o = dynamic_cast<ProgressBarObject*>(c.arg(0).object().local())) s->setSHELLPROGBAR(o->bar());
            // An argument that is no ProgressBarObject, or no object at all, ends here too: the
            // shell keeps its bar and the client gets no error.
            return Variant();
        });
    return object;
}

}  // namespace marovelion
