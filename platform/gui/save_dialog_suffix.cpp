#include "platform/gui/save_dialog_suffix.h"

#include <QFileDialog>

namespace platform::gui {

void followTypeSuffix(QFileDialog& dialog, const std::vector<FileFilter>& filters, int filterIndex) {
    const QStringList names = dialog.nameFilters();
    const auto follow = [&dialog, filters, names](const QString& chosen) {
        const qsizetype i = names.indexOf(chosen);
        const QString pattern = i >= 0 && size_t(i) < filters.size() ? filters[size_t(i)].pattern : QString();
        const bool single = pattern.startsWith(QLatin1String("*.")) && !pattern.contains(u';') &&
                            pattern.indexOf(u'*', 1) < 0 && !pattern.contains(u'?');
        dialog.setDefaultSuffix(single ? pattern.mid(2) : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    follow(names.value(filterIndex >= 1 && filterIndex <= names.size() ? filterIndex - 1 : 0));
}

}  // namespace platform::gui
