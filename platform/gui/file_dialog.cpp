#include "platform/gui/file_dialog.h"

namespace platform::gui {

StandardFileDialog::StandardFileDialog(QWidget* owner, Mode mode, QString caption, QString initialPath)
    : owner_(owner), mode_(mode), caption_(std::move(caption)), initial_(std::move(initialPath)) {}

void StandardFileDialog::SetFilters(std::vector<FileFilter> filters, int index) {
    filters_ = std::move(filters);
    index_ = index;
}

bool StandardFileDialog::Show() {
    ModalSeam& seam = ModalSeam::instance();
    const FileDialogResult r = mode_ == Mode::Open
                                   ? seam.openFile(owner_, caption_, initial_, filters_, index_, multiple_)
                                   : seam.saveFile(owner_, caption_, initial_, filters_, index_);
    files_ = r.accepted ? r.files : QStringList();
    index_ = r.filterIndex;
    return r.accepted;
}

}  // namespace platform::gui
