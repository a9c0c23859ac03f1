// The about window wdtaInfo and the progress dialog WDLGANIMATION.
#pragma once

#include "lib/my_dialog_window.h"
#include "platform/gui/data_window.h"

#include <QCursor>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
namespace marovelion { class AnimationControl; }

namespace marovelion {

class wdtaInfo_Gen : public platform::gui::DataWindow {
    Q_OBJECT
public:
    explicit wdtaInfo_Gen(QWidget* owner);

protected:
    virtual void PBOK() {}

    QPushButton* oCCPBOK;
    QLabel* oDCFT_VERSION;
    QLabel* oDCFTDETAIL;
    QLabel* oDCFTDRESMUND;
    QWidget* oDCOCXFILM;
};

class wdtaInfo : public wdtaInfo_Gen {
    Q_OBJECT
public:
    // Init: caption, icon, version and detail lines, the film where a player exists.
    // `versionText` is GETVERSION's text; `prgPath` the PRG directory (Windows form, "\" at
    // the end) holding MAROVELION.VLX; `dataPath` the data directory holding marov.mpg.
    wdtaInfo(QWidget* owner, const QString& versionText, const QString& prgPath, const QString& dataPath);
    // Closes the window.
    void PBOK() override;
    bool FilmPlaying() const { return film_; }

    QLabel* FT_VERSION() const { return oDCFT_VERSION; }
    QLabel* FTDETAIL() const { return oDCFTDETAIL; }
    QLabel* FTDRESMUND() const { return oDCFTDRESMUND; }

private:
    bool film_ = false;
};

// SHOWINFO: opens a new about window with that owner, modeless.
wdtaInfo* SHOWINFO(QWidget* owner);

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

    void PBAbbruch() override { ENDDIALOG(2); }

private:
    QCursor ownerCursor_;
    QPointer<QWidget> owner_;
    bool libraryLoaded_ = false;
    marovelion::AnimationControl* animation_;
    int resource_;
};

}  // namespace marovelion
