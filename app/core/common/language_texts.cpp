/*
 * Holds the chosen language and looks texts up by number. LoadLanguageLibrary sets the three
 * globals together, and GETRESSTRING reads the library afresh on each call, so a text fetched
 * earlier keeps its old language after another load.
 */
#include "app/core/common/language_texts.h"

namespace marovelion {

QString gcLanguage;
QString gcLanguageDll;
LanguageLibrary::Handle gpLanguageDll;

QString LanguageLibraryName(const QString& language) {
    static const struct {
        const char* language;
        const char* library;
    } table[] = {
        {"DEUTSCH", "KV_DEUTSCH.DLL"},
        {"ENGLISH", "KV_ENGLISH.DLL"},
        {"ITALIANO", "KV_ITALIANO.DLL"},
        {"FRANCAIS", "KV_FRANCAIS.DLL"},
    };
    const QString upper = language.toUpper();
    for (const auto& row : table)
        if (upper == QLatin1String(row.language)) return QString::fromLatin1(row.library);
    // Blanks are not trimmed, so " ENGLISH" ends here as well.
    return QStringLiteral("KV_DEUTSCH.DLL");
}

void LoadLanguageLibrary(const QString& languageSetting, const QString& directory) {
    gcLanguage = languageSetting.toUpper();
    gcLanguageDll = LanguageLibraryName(gcLanguage);
    auto loaded = LanguageLibrary::LoadFrom(directory, gcLanguageDll);
    // A failed load also drops the library loaded before, so texts fall back to the callers'
    // defaults.
    gpLanguageDll = loaded.ok() ? loaded.value() : nullptr;
}

void FreeLanguageLibrary() { gpLanguageDll.reset(); }

QString GETRESSTRING(const QString& defaultText, int number) {
    return LanguageText(gpLanguageDll, number, defaultText);
}

}  // namespace marovelion
