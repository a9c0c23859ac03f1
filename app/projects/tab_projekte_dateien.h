// The layout of the project window's five file pages (raster data, attribute data, texts,
// tables, multimedia): the file list LV_DATEIEN with the context menu PM_MENU, the buttons
// PB_NEU and PB_BEARBEITEN, the file-type choice CB_TYP and the view group RBG_ANSICHT with
// its buttons for the values "1" (large icons) to "4" (details). No control moves on a resize.
//
// Captions come from the language library named by the fourth construction argument under
// the numbers 61010 to 61017 (the list button 61017, the details button 61016), the German
// text when the library lacks one.
//
// TAB_PROJEKTE_DATEIEN_Gen is that layout (lib/WINDOWS.md); TAB_PROJEKTE_DATEIEN loads the
// language library and binds the page to the table it is given, else to none.
#pragma once

#include "app/projects/project_list_page_base.h"
#include "lib/language_library.h"

namespace platform::gui {
class DataServer;
}  // namespace platform::gui

namespace marovelion {

class TAB_PROJEKTE_DATEIEN_Gen : public ProjectListPageBase {
    Q_OBJECT
public:
    // `library` gives the captions; a null handle leaves the German texts.
    TAB_PROJEKTE_DATEIEN_Gen(QWidget* owner, int controlId, const LanguageLibrary::Handle& library);
};

class TAB_PROJEKTE_DATEIEN : public TAB_PROJEKTE_DATEIEN_Gen {
    Q_OBJECT
public:
    TAB_PROJEKTE_DATEIEN(QWidget* owner, int controlId = 0, platform::gui::DataServer* table = nullptr,
                         const QString& languageLibrary = {});
    ~TAB_PROJEKTE_DATEIEN() override;
};

}  // namespace marovelion
