#include "platform/gui/kept_sender.h"

#include <QHash>

namespace platform::gui {
namespace {

// How many KeptSender of each control are under way (a handler's box may emit the signal again):
// the control taken out goes when the outermost ends, which is after all of its signals.
QHash<const QWidget*, int>& depths() {
    static QHash<const QWidget*, int> map;
    return map;
}

}  // namespace

KeptSender::KeptSender(QWidget* sender) : sender_(sender), key_(sender) {
    if (!sender) return;
    ++depths()[key_];
    if (QObject* parent = sender->parent()) {
        watch_ = QObject::connect(parent, &QObject::destroyed, sender, [this] {
            taken_ = true;
            if (sender_) sender_->setParent(nullptr);
        });
    }
}

KeptSender::~KeptSender() {
    QObject::disconnect(watch_);
    if (!key_) return;
    bool outermost = true;
    if (auto it = depths().find(key_); it != depths().end()) {
        outermost = --it.value() <= 0;
        if (outermost) depths().erase(it);
    }
    // Posted from inside the signal: the deferred deletion comes once the control has left it.
    if (outermost && taken_ && sender_) sender_->deleteLater();
}

}  // namespace platform::gui
