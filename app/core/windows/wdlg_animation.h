// The progress dialog WDLGANIMATION: a caption, a line of text and a clip of the shell library
// played while a long piece of work runs.
#pragma once

#include "lib/my_dialog_window.h"

#include <QCursor>
#include <QPointer>

class QLabel;

namespace marovelion {

class AnimationControl;

// The shell library as the progress dialog loads it: counts of loads and frees.
struct ShellLibraryCounts {
    int loads = 0;
    int frees = 0;
};
ShellLibraryCounts& shellLibraryCounts();

class WDLGANIMATION_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit WDLGANIMATION_Gen(QWidget* owner);

protected:
    QLabel* oDCFTANIMATION;
    QLabel* oDCFTDUMMY;
};

class WDLGANIMATION : public WDLGANIMATION_Gen {
    Q_OBJECT
public:
    // Init: owner, caption, a third argument without effect, the clip number in the shell
    // library.
    explicit WDLGANIMATION(QWidget* owner, const QString& caption = QStringLiteral("Kopieren..."),
                           const QVariant& unused = {}, int resource = 160);
    ~WDLGANIMATION() override;

    void INFO(const QString& text);
    void SHOW(int showState = 1);
    // Restores the pointer; the first call frees the library and ends the dialog with 99.
    void ENDDIALOG(int ignoredResult = 0);
    marovelion::AnimationControl* Animation() const { return animation_; }
    int Resource() const { return resource_; }
    QLabel* FTANIMATION() const { return oDCFTANIMATION; }
    QLabel* FTDUMMY() const { return oDCFTDUMMY; }

    int PBAbbruch() override {
        ENDDIALOG(2);
        return 2;
    }

private:
    QCursor ownerCursor_;
    QPointer<QWidget> owner_;
    bool libraryLoaded_ = false;
    marovelion::AnimationControl* animation_;
    int resource_;
};

}  // namespace marovelion
