#include "platform/gui/kept_sender.h"

#include <QEvent>
#include <QHash>
#include <QSet>
#include <QSignalBlocker>

#include <vector>

namespace platform::gui {
namespace {

// How many KeptSender of each control are under way (a handler's box may emit the signal again):
// the control taken out goes when the outermost ends, which is after all of its signals.
QHash<const QWidget*, int>& depths() {
    static QHash<const QWidget*, int> map;
    return map;
}

// The controls whose own deferred deletion came while they were kept.
QSet<const QWidget*>& heldDeletions() {
    static QSet<const QWidget*> set;
    return set;
}

}  // namespace

// A window closed with its deletion deferred (a close of a frame that deletes itself on close,
// served in a box's loop) is deleted by its DeferredDelete event, which deletes its children
// before any of them hears of it: the control is taken out when that event reaches one of its
// ancestors, just before the deletion. A window's close may defer the deletion of the control
// itself (its anchored controls): that event waits until the signal is done.
class KeptSender::DeletionWatch : public QObject {
public:
    explicit DeletionWatch(KeptSender& keeper) : keeper_(keeper) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) return QObject::eventFilter(watched, event);
        if (watched == keeper_.sender_.data()) {
            heldDeletions().insert(keeper_.key_);
            return true;
        }
        keeper_.takeOut();
        return false;
    }

private:
    KeptSender& keeper_;
};

KeptSender::KeptSender(QWidget* sender) : sender_(sender), key_(sender) {
    if (!sender) return;
    ++depths()[key_];
    if (QObject* parent = sender->parent()) {
        watch_ = QObject::connect(parent, &QObject::destroyed, sender, [this] { takeOut(); });
        deletions_ = std::make_unique<DeletionWatch>(*this);
        sender->installEventFilter(deletions_.get());
        for (QObject* ancestor = parent; ancestor; ancestor = ancestor->parent()) {
            ancestor->installEventFilter(deletions_.get());
            ancestors_.push_back(ancestor);
        }
    }
}

KeptSender::~KeptSender() {
    QObject::disconnect(watch_);
    if (sender_ && deletions_) sender_->removeEventFilter(deletions_.get());
    for (const QPointer<QObject>& ancestor : ancestors_)
        if (ancestor) ancestor->removeEventFilter(deletions_.get());
    if (!key_) return;
    bool outermost = true;
    if (auto it = depths().find(key_); it != depths().end()) {
        outermost = --it.value() <= 0;
        if (outermost) depths().erase(it);
    }
    if (!outermost) return;
    // Posted from inside the signal: the deletion comes once the control has left it. Qt posts a
    // control's deferred deletion once only: one that was held goes by a call of its own.
    if (heldDeletions().remove(key_)) {
        if (sender_)
            QMetaObject::invokeMethod(
                sender_, [s = sender_] { delete s.data(); }, Qt::QueuedConnection);
    } else if (taken_ && sender_) {
        sender_->deleteLater();
    }
}

void KeptSender::takeOut() {
    if (taken_) return;
    taken_ = true;
    if (!sender_) return;
    // Taken out, the control loses the focus: what it and its parts would say of that (an edit's
    // editingFinished) would reach the handlers of a window that is going.
    std::vector<QSignalBlocker> quiet;
    quiet.emplace_back(sender_.data());
    for (QObject* part : sender_->findChildren<QObject*>()) quiet.emplace_back(part);
    sender_->setParent(nullptr);
}

}  // namespace platform::gui
