#include "app/catalogue/catalogue.h"

#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/object_db_update.h"
#include "app/catalogue/wdlg_obj_verw_security.h"
#include "app/catalogue/wdta_festsetz.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/startup/startup_steps.h"

#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/std_data_window.h"
#include "platform/mvserver/my_server.h"

namespace marovelion {

void RegisterCatalogue() {
    // The catalogue window names its own topics (marov5.chm); its neighbours share the program's.
    for (const char* window : {"WDTAOBJEKTPROFIL", "WDTAFESTSETZ"})
        RegisterHelpTopic(QString::fromLatin1(window), {QString(), QStringLiteral("objektkatalog.htm")});
    marovelion::registeredStartupSteps().chkUpdateObjektDbs = [] { CHKUPDATEOBJEKTDBS(); };
    registerCatalogueWindow();
    registerCatalogueRecordCommands();
    // A catalogue table (or the master table of the designations) dropped onto the shell opens
    // in the generic table window: a number it keeps as text is stored there as the catalogue's
    // own windows store it, its comma a point, a text that is none refused.
    STDDATAWINDOW::setTextReadingFinder([](const MyServer& table) -> STDDATAWINDOW::TextReading {
        if (table.FieldPos(catalogue::kCodeNr) > 0 && table.FieldPos(catalogue::kTypus) > 0)
            return catalogue::textAsStored;
        return {};
    });
    // EXTRASOBJEKTVERWALTUNG reaches automation clients with its arguments (MYSHELLWINDOW).
    MYSHELLWINDOW::DefineCommands({
        {QStringLiteral("EXTRASFESTSETZUNGEN"),
         {kIdObjektverwaltung, 5, kIdFestsetzungen, QStringLiteral("Festsetzungen überarbeiten"), {}, false, true},
         true,
         openDesignationTable},
        {QStringLiteral("EXTRASOBJEKTVERWALTUNG"),
         {kIdObjektverwaltung, 10, kIdAktuellesProfil, QStringLiteral("&Aktuelles Profil bearbeiten\tSTRG+O")},
         false,
         [](MYSHELLWINDOW& shell) { openObjectCatalogue(shell, QString(), QString()); }},
        {QStringLiteral("OBJEKTPROFILE"),
         {kIdObjektverwaltung, 20, kIdObjektprofile, QStringLiteral("&Objektprofile verwalten"), {}, true},
         true,
         openObjectProfiles},
        {QStringLiteral("OBJVERWSECURITY"),
         {kIdObjektverwaltung, 30, kIdSicherheit, QStringLiteral("&Sicherheit"), {}, true},
         true,
         openCatalogueSecurity},
    });
}

}  // namespace marovelion
