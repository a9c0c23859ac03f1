#include "platform/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::gui {

platform::Status loadQtTranslations() {
    static const platform::Status loaded = []() -> platform::Status {
        // The dialogs' dates, month names and sizes follow the default locale, which is the
        // machine's (often "C", English) unless the program names its own: German, as its texts.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Owned by the application from here on, so that it lives as long as the texts it gives.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
            delete translator;
            return platform::Status::failure(
                QStringLiteral("Die deutschen Texte der Qt-Dialoge (qtbase_de) wurden in %1 nicht gefunden.")
                    .arg(folder));
        }
        if (!QCoreApplication::installTranslator(translator)) {
            delete translator;
            return platform::Status::failure(
                QStringLiteral("Die deutschen Texte der Qt-Dialoge (qtbase_de) konnten nicht geladen werden."));
        }
        return platform::Status::success();
    }();
    return loaded;
}

}  // namespace platform::gui
