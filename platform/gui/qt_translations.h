// Qt's own texts in German: the file and folder pickers, the print and preview dialogs, the
// standard buttons and the context menus of edits come with English texts unless Qt's
// translation "qtbase_de" is installed into the application.
//
// loadQtTranslations() makes German (Germany) the default locale, so that the dialogs' dates,
// month names and file sizes are German whatever the machine's locale (the pickers' file
// columns, which Qt writes in the machine's locale, through file_dialog_columns.h), and loads the translation
// once per process from Qt's translations folder (Debian's package qt6-translations-l10n) and
// installs it; a later call answers the first one's result. The system's own number and date
// texts do not follow the locale ("." for decimals, dd.mm.yyyy).
// Fails with a German text when the translation is not there; the program then runs on with
// Qt's English texts.
#pragma once

#include "platform/base/result.h"

namespace platform::gui {

platform::Status loadQtTranslations();

}  // namespace platform::gui
