// The welcome window: the frameless start-up screen with the film (or, where no film can
// play, the animation OVRA.AVI), the logo, the version, the maker's notice and one line of
// progress text that the start-up rewrites before each stage.
#pragma once

#include "app/core/windows/animation_control.h"
#include "lib/my_data_window.h"

#include <QLine>
#include <QPointer>

#include <vector>

class QLabel;
class QTimer;

namespace marovelion {

// The logo: "mrv.bmp" from the current directory, stretched over the whole sub-window.
class wsdtaLogo : public MySubDataWindow {
    Q_OBJECT
public:
    explicit wsdtaLogo(QWidget* owner);
    // Whether the last painting found the bitmap.
    bool Painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool painted_ = false;
};

// The area of the animation: an empty sub-window with a plain border.
class wsdtaWelcomeBitmap : public MySubDataWindow {
    Q_OBJECT
public:
    explicit wsdtaWelcomeBitmap(QWidget* owner);
};

class wdtaWelcome_Gen : public MyDataWindow {
    Q_OBJECT
public:
    explicit wdtaWelcome_Gen(QObject* owner);

protected:
    // Switches the border and the system menu off.
    virtual void POSTINIT();

    QLabel* oDCTXT_ACTION;
    QLabel* oDCFTVERSION;
    QWidget* oDCOCXFILM;
    wsdtaLogo* oSFwsdtaLogo;
    wsdtaWelcomeBitmap* oSFwsdtaWelcomeBitmap;
};

class wdtaWelcome : public wdtaWelcome_Gen {
    Q_OBJECT
public:
    // Init: builds the window, starts the film or the animation and fills in the version
    // (`versionText`, read by the caller from VERSION.DAT). Visible only once shown.
    wdtaWelcome(QObject* owner, const QString& versionText);
    ~wdtaWelcome() override;

    QString TXTACTION() const;
    // Shows `text` as the progress text at once; answers the text now shown.
    QString TXTACTION(const QString& text);

    // Ends the animation, stops the timer and destroys the window.
    void Destroy();

    bool FilmPlaying() const { return film_; }
    marovelion::AnimationControl* Animation() const { return animation_; }
    bool TimerActive() const;

    QLabel* FTVERSION() const { return oDCFTVERSION; }
    QWidget* OCXFILM() const { return oDCOCXFILM; }
    wsdtaLogo* Logo() const { return oSFwsdtaLogo; }
    wsdtaWelcomeBitmap* WelcomeBitmap() const { return oSFwsdtaWelcomeBitmap; }

    // The frame EXPOSE paints, in window coordinates from the top left corner.
    static std::vector<QLine> FrameLines(QSize canvas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<marovelion::AnimationControl> animation_;
    QTimer* timer_;
    QWidget* frame_;
    bool film_ = false;
};

}  // namespace marovelion
