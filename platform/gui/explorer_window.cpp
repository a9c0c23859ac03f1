#include "platform/gui/explorer_window.h"

#include "platform/gui/list_view.h"
#include "platform/gui/tree_view.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace platform::gui {

ExplorerWindow::ExplorerWindow(QWidget* owner)
    : QWidget(owner),
      owner_(owner),
      splitter_(new QSplitter(this)),
      tree_(new TreeView(splitter_)),
      list_(new ListView(splitter_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->setStretchFactor(1, 1);
}

}  // namespace platform::gui
