// The standard open and save dialogs: a caption, a start path, file-type filters and the
// filter chosen. Show() asks through the modal seam; the chosen file comes back in Windows
// form, and FilterIndex() is the 1-based position of the filter selected when it closed.
#pragma once

#include "platform/gui/modal_seam.h"

namespace platform::gui {

class StandardFileDialog {
public:
    enum class Mode { Open, Save };
    StandardFileDialog(QWidget* owner, Mode mode, QString caption = {}, QString initialPath = {});

    void SetFilters(std::vector<FileFilter> filters, int index = 1);
    void SetMultiple(bool on) { multiple_ = on; }
    // True when the user chose a file.
    bool Show();
    QString FileName() const { return files_.value(0); }
    const QStringList& FileNames() const { return files_; }
    int FilterIndex() const { return index_; }

private:
    QWidget* owner_;
    Mode mode_;
    QString caption_;
    QString initial_;
    std::vector<FileFilter> filters_;
    int index_ = 1;
    bool multiple_ = false;
    QStringList files_;
};

}  // namespace platform::gui
