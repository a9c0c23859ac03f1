// The one place where the project window makes its list pages: the drawings page (TAB_ZEICHN)
// and one file page (PM_TAB) for each of the five file directories. The window configures them
// through ProjectListPage and appends them as tabs.
#pragma once

#include "app/projects/project_list_page.h"

namespace marovelion {

class WDTAPM;

// The drawings page of `window` (the window as owner, control id 0, no table).
ProjectListPage* makeDrawingsPage(WDTAPM& window);
// A file page of `window` (the window as owner, control id 0, no table, the language library
// the program loaded).
ProjectListPage* makeFilePage(WDTAPM& window);

}  // namespace marovelion
