#include "app/projects/project_window_pages.h"

#include "app/projects/pm_tab.h"
#include "app/projects/project_window.h"
#include "app/projects/tab_zeichn.h"

#include "app/core/common/language_texts.h"

namespace marovelion {

ProjectListPage* makeDrawingsPage(WDTAPM& window) { return new TAB_ZEICHN(window); }

ProjectListPage* makeFilePage(WDTAPM& window) { return new PM_TAB(window, gcLanguageDll); }

}  // namespace marovelion
