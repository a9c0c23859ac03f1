/*
 * Builds the progress dialog in two steps: the base class places a text line and a boxed label,
 * and the derived class hides the box, puts the animation in its place and starts it. The counters
 * behind shellLibraryCounts go up by one load at construction and one free at the end, with
 * libraryLoaded_ keeping ENDDIALOG and the destructor from both counting that free.
 */
#include "app/core/windows/wdlg_animation.h"

#include "app/core/windows/animation_control.h"

#include <QApplication>
#include <QLabel>

namespace marovelion {

ShellLibraryCounts& shellLibraryCounts() {
    static ShellLibraryCounts counts;
    return counts;
}

WDLGANIMATION_Gen::WDLGANIMATION_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgAnimation_Gen"), false) {
    setLayoutSize(261, 62);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    setFont(f);
    oDCFTANIMATION = place(new QLabel(QStringLiteral("Beschreibung f. Animation"), this), 100,
                           QStringLiteral("FTANIMATION"), 8, 4, 246, 12);
    oDCFTDUMMY = place(new QLabel(QStringLiteral("Dummy für Animation Control"), this), 101, QStringLiteral("FTDUMMY"),
                       8, 22, 246, 30);
    oDCFTDUMMY->setFrameShape(QFrame::Box);
}

WDLGANIMATION::WDLGANIMATION(QWidget* owner, const QString& caption, const QVariant&, int resource)
    : WDLGANIMATION_Gen(owner), owner_(owner), resource_(resource) {
    ownerCursor_ = owner ? owner->cursor() : QCursor();
    setCursor(Qt::WaitCursor);
    setWindowTitle(caption);
    ++shellLibraryCounts().loads;
    libraryLoaded_ = true;
    animation_ = new marovelion::AnimationControl(this, 100);
    animation_->setGeometry(oDCFTDUMMY->geometry());
    oDCFTDUMMY->hide();
    animation_->OpenResource(resource);
    animation_->show();
    animation_->Play();
}

WDLGANIMATION::~WDLGANIMATION() {
    if (libraryLoaded_) ++shellLibraryCounts().frees;
}

void WDLGANIMATION::INFO(const QString& text) { oDCFTANIMATION->setText(text); }

void WDLGANIMATION::SHOW(int showState) {
    platform::gui::applyShowState(this, showState);
    // Lets the dialog appear now, since the caller's work may not return to the event loop for a
    // while.
    QCoreApplication::processEvents();
}

void WDLGANIMATION::ENDDIALOG(int) {
    setCursor(ownerCursor_);
    // A result of 99 marks a dialog already ended, so a second call only sets the cursor again.
    if (Result() != 99) {
        if (libraryLoaded_) {
            ++shellLibraryCounts().frees;
            libraryLoaded_ = false;
        }
        animation_->Stop();
        EndDialog(99);
    }
}

}  // namespace marovelion
