// The language of the user-visible texts and the lookup of texts by number.
//
// The setting "Language" picks a language library (KV_DEUTSCH.DLL, KV_ENGLISH.DLL,
// KV_ITALIANO.DLL, KV_FRANCAIS.DLL; anything else KV_DEUTSCH.DLL), loaded from the program's
// directory. Every lookup falls back to the German text built into the caller when there is
// no library or the library lacks the number; nothing is reported.
#pragma once

#include "lib/language_library.h"

#include <QString>

namespace marovelion {

// The setting, upper-cased; the library's file name; the loaded library (null when it
// could not be loaded or was freed).
extern QString gcLanguage;
extern QString gcLanguageDll;
extern LanguageLibrary::Handle gpLanguageDll;

// The library file name for a language name (compared in capitals).
QString LanguageLibraryName(const QString& language);

// Sets gcLanguage and gcLanguageDll from the setting and loads the library from the
// directory (by default the program's own directory).
void LoadLanguageLibrary(const QString& languageSetting,
                         const QString& directory = LanguageLibrary::programDirectory());
void FreeLanguageLibrary();

// The text of that number in the loaded language library, else the default text.
QString GETRESSTRING(const QString& defaultText, int number);

}  // namespace marovelion
