// The program's help on F1, from every window.
//
// A help topic is a help file of the SYS directory and a page of it: the program's help
// "marov5_mv.chm" when no file is named, its first page when no page is. A control or a window
// names its topic with SetHelpTopic; a window class (by its class name) with RegisterHelpTopic,
// which a subsystem's registration calls for its windows. F1 looks from the control with the
// focus up through the windows that hold it for the first that names a topic, so a window that
// names none opens the program's help at its first page. The topic is shown in the help file's
// main window type, owned by the window F1 was pressed in; a page named without extension is
// found as that name followed by ".htm" when the help file has no page of the bare name.
//
// InstallHelpKey() makes F1 do so in every window of the process (once per process).
#pragma once

#include <QString>

class QWidget;

namespace marovelion {

extern const QString kProgramHelpFile;  // "marov5_mv.chm"

struct HelpTopic {
    QString file;  // a file name in the SYS directory; empty: the program's help
    QString page;  // empty: the help file's first page
};

void SetHelpTopic(QWidget* widget, const HelpTopic& topic);
void RegisterHelpTopic(const QString& className, const HelpTopic& topic);

// The topic F1 opens for a control (or window) with the focus.
HelpTopic HelpTopicFor(const QWidget* focus);

// Opens the topic in its help window; a help file that is not there is named to the user in
// a box owned by `owner`. Answers the help window, or null.
QWidget* ShowHelpTopic(QWidget* owner, const HelpTopic& topic);

// The help for the focused control of `window` (or `window` itself).
QWidget* ShowHelpFor(QWidget* window);

void InstallHelpKey();

}  // namespace marovelion
