#include "app/catalogue/pages/block_choice.h"

#include "app/catalogue/catalogue_record.h"
#include "app/catalogue/wdlg_block_choice.h"
#include "app/core/common/path_functions.h"

#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"

namespace marovelion {

QString GETFILEPATH(const QStringList& directories, const QString& fileName, const QString& extension) {
    QString name = fileName;
    if (name.right(4) != QStringLiteral(".") + extension) name += QStringLiteral(".") + extension;
    for (const QString& directory : directories) {
        if (platform::fs::isFile(MAKEFULLPATHNAME(directory) + name)) return directory;
    }
    return {};
}

QString blockFilePath(const QStringList& directories, const QString& blockName) {
    QString name = blockName;
    while (!name.isEmpty() && name.back() == u' ') name.chop(1);
    if (name.isEmpty()) return {};
    const QString directory = GETFILEPATH(directories, name + QStringLiteral(".DWG"), QStringLiteral("DWG"));
    // An entry that ends in "\" already gets no second one.
    const QString separator = directory.endsWith(u'\\') ? QString() : QStringLiteral("\\");
    const QString path = directory + separator + name + QStringLiteral(".DWG");
    return platform::fs::isFile(path) ? path : QString();
}

QString DWGSEARCH(QWidget* owner, const QStringList& directories) {
    const platform::gui::OwnedDialog<WDLGDWGCHOICE> dialog(owner, directories);
    dialog->Show();
    // "" also when the owner went from inside the dialog, taking the dialog with it.
    return dialog.alive() ? dialog->DWG() : QString();
}

bool blockNameFits(QWidget* owner, const QString& caption, const QString& field, const QString& name) {
    const catalogue::RecordField* f = catalogue::recordField(field);
    if (!f || name.size() <= f->length) return true;
    platform::gui::WarningBox(owner, caption,
                              QStringLiteral("Der Blockname \"%1\" ist länger als %2 Zeichen und kann nicht "
                                             "übernommen werden.")
                                  .arg(name, QString::number(f->length)));
    return false;
}

QString chooseBlockFor(QWidget* owner, const QStringList& directories, const QString& field, const QString& caption) {
    const QString name = DWGSEARCH(owner, directories).trimmed();
    if (name.isEmpty() || !blockNameFits(owner, caption, field, name)) return {};
    return name;
}

}  // namespace marovelion
