#include "platform/gui/status_bar.h"

#include <QProgressBar>

namespace platform::gui {

StatusBar::StatusBar(QWidget* owner) : QStatusBar(owner), progress_(new QProgressBar(this)) {
    progress_->setMaximumWidth(200);
    progress_->setTextVisible(false);
    addPermanentWidget(progress_);
    progress_->hide();
}

void StatusBar::SetProgressRange(int minimum, int maximum) {
    progress_->setRange(minimum, maximum);
    progress_->setValue(minimum);
    progress_->show();
}

void StatusBar::SetProgress(int value) { progress_->setValue(value); }
void StatusBar::HideProgress() { progress_->hide(); }

}  // namespace platform::gui
