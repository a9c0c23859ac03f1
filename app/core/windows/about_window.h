// The about window wdtaInfo.
#pragma once

#include "lib/my_data_window.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
namespace marovelion {

class AnimationControl;

class wdtaInfo_Gen : public MyDataWindow {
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
    // The animation that stands in the film's place where no player is there; none while the
    // film plays.
    AnimationControl* Animation() const { return animation_; }

private:
    bool film_ = false;
    AnimationControl* animation_ = nullptr;
};

// SHOWINFO: opens a new about window with that owner, modeless.
wdtaInfo* SHOWINFO(QWidget* owner);

}  // namespace marovelion
