#include "app/catalogue/catalogue.h"

#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/wdlg_obj_verw_security.h"
#include "app/catalogue/object_db_update.h"
#include "app/catalogue/wdta_festsetz.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/startup/startup.h"

#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"


namespace marovelion {

void RegisterCatalogue() {
    // The catalogue window names its own topics (marov5.chm); its neighbours share the program's.
    for (const char* window : {"WDTAOBJEKTPROFIL", "WDTAFESTSETZ"})
        RegisterHelpTopic(QString::fromLatin1(window), {QString(), QStringLiteral("objektkatalog.htm")});
    marovelion::registeredStartupSteps().chkUpdateObjektDbs = [] { CHKUPDATEOBJEKTDBS(); };
    registerCatalogueWindow();
    registerCatalogueRecordCommands();
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJEKTPROFILE"), openObjectProfiles);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASFESTSETZUNGEN"), openDesignationTable);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJVERWSECURITY"), openCatalogueSecurity);
}

}  // namespace marovelion
