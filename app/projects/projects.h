// The projects subsystem as the program's entry enters it into the shell and the start-up.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace marovelion {

// The project register: the project explorer, the load and delete dialogs, the new-project
// command DATEIPROJEKTNEU, and the start-up's checks of the project and designation tables.
void RegisterProjects();
// The project window WDTAPM, as the shell opens a project.
void RegisterProjectWindow();

// What the project window's Topobase requests call of the Topobase link: the modeless export
// dialog (owner, password, data directory) and the building of the template drawing from the
// drawings of a directory. RegisterProjectWindow enters the Topobase link library KV_TB; a test
// enters a double of its own. Without one the requests tell the user that the link is missing.
struct TopobaseLink {
    std::function<QWidget*(QWidget* owner, const QString& password, const QString& dataDirectory)> exportDialog;
    std::function<void(const QString& directory)> createTemplateDrawing;
};
void setTopobaseLink(TopobaseLink link);

}  // namespace marovelion
