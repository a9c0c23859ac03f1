// What the shell and the start-up call of the project register: the table checks
// (project_table.h), the list and delete dialogs, the new-project wizard and the project
// explorer (projekt_explorer.h), entered into the shell by RegisterProjects (projects.h).
#pragma once

#include "app/projects/project_table.h"
#include "app/projects/projekt_explorer.h"
#include "app/projects/wdlg_projekt_laden.h"
#include "app/projects/wdlg_projekt_loeschen.h"
