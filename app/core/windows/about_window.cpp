/*
 * Builds the about window in two steps: the base class lays out the controls, and the derived
 * constructor fills in the version and date and chooses what moves in the picture area. That is a
 * media player control if one can be created, otherwise a drawn animation. SHOWINFO() supplies the
 * texts and directories from the program's globals and shows the window without blocking.
 */
#include "app/core/windows/about_window.h"

#include "app/core/common/language_texts.h"
#include "app/core/common/program_icons.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/windows/animation_control.h"
#include "app/core/windows/window_placement.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace marovelion {

// --- About window -------------------------------------------------------------------------

wdtaInfo_Gen::wdtaInfo_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("wdtaInfo_Gen")) {
    // Keeps this a window of its own although it has a parent; a plain child widget would be drawn
    // inside the owner.
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Über..."));
    setLayoutSize(392, 181);
    QWidget* s = Surface();
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), s), 1, QStringLiteral("PBOK"), 328, 139, 53, 13);
    oCCPBOK->setDefault(true);
    // The lambda calls PBOK() virtually, so a click reaches the derived class's override; the base
    // version does nothing.
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    place(new QGroupBox(s), 100, QStringLiteral("GRB1"), 223, 0, 158, 43);
    oDCFT_VERSION = place(new QLabel(s), 101, QStringLiteral("FT_VERSION"), 233, 7, 147, 10);
    oDCFTDETAIL = place(new QLabel(s), 102, QStringLiteral("FTDETAIL"), 233, 17, 147, 12);
    place(new QLabel(QStringLiteral("© Veldrak Planungssysteme"), s), 103, QStringLiteral("FTNOTICE"), 233, 29, 147,
          12);
    auto* gb2 = place(new QGroupBox(s), 104, QStringLiteral("GB_2"), 222, 45, 158, 81);
    gb2->setFlat(true);
    place(new QLabel(QStringLiteral("H. Brandt, M. Okafor, S. Lindqvist"), s), 105, QStringLiteral("TXT9"), 233, 52,
          112, 11);
    place(new QLabel(QStringLiteral("Am Stadtgraben 12"), s), 106, QStringLiteral("FT_1"), 233, 63, 147, 9);
    place(new QLabel(QStringLiteral("48143 Dresmund"), s), 107, QStringLiteral("FT_2"), 233, 73, 147, 9);
    place(new QLabel(QStringLiteral("Tel.: 0251 / 555 01 20"), s), 108, QStringLiteral("FT_3"), 233, 83, 147, 10);
    place(new QLabel(QStringLiteral("Fax: 0251 / 555 01 29"), s), 109, QStringLiteral("FT_4"), 233, 94, 147, 10);
    // The addresses the "Internet" menu opens by default, as the contact texts name them.
    place(new QLabel(QStringLiteral("www.veldrak.de/korvalin/"), s), 110, QStringLiteral("FTINTERNET"), 233, 104, 147,
          11);
    place(new QLabel(QStringLiteral("support@veldrak.de"), s), 111, QStringLiteral("FTEMAIL"), 233, 115, 147, 12);
    // An empty area that later becomes the parent of either the player or the animation, both of
    // which are sized to its rectangle.
    oDCOCXFILM = place(new QWidget(s), 112, QStringLiteral("OCXFILM"), 2, 4, 214, 148);
    oDCFTDRESMUND = place(new QLabel(s), 113, QStringLiteral("FTDRESMUND"), 3, 156, 213, 22);
    oDCFTDRESMUND->setWordWrap(true);
}

wdtaInfo::wdtaInfo(QWidget* owner, const QString& versionText, const QString& prgPath, const QString& dataPath)
    : wdtaInfo_Gen(owner) {
    // Closing deletes the window, so a pointer from SHOWINFO() must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Über Korvalin Marovelion 5"));
    setWindowIcon(marovelion::ICOINFO());
    LOGGING(QStringLiteral("Show wdtaInfo"));
    // Stays a null date when the path cannot be mapped or names no file; the detail line is
    // written either way.
    QDate vlxDate;
    if (auto vlx = platform::fs::nativePath(prgPath + QStringLiteral("MAROVELION.VLX")); vlx.ok()) {
        const QFileInfo info(*vlx);
        if (info.isFile()) vlxDate = info.lastModified().date();
    }
    LOGGING(QStringLiteral("Show wdtaInfo - x"));
    oDCFT_VERSION->setText(QStringLiteral("Version: ") + versionText);
    oDCFTDETAIL->setText(QStringLiteral("DB: 15.18.05 CAD: ") + platform::xbase::DToC(vlxDate));
    LOGGING(QStringLiteral("Show wdtaInfo - y"));
    auto player = platform::com::createControl(QStringLiteral("MediaPlayer.MediaPlayer.1"), oDCOCXFILM);
    // A successful result may still carry no widget, and the animation is used then too.
    if (player.ok() && player->widget) {
        player->widget->setGeometry(oDCOCXFILM->rect());
        // The object is checked on its own, since a player may have a widget and no automation
        // object. The file is named before Play, which needs it.
        if (platform::com::AutomationObject* o = player->object) {
            // A film that does not play leaves the window as it is: the animation is only decoration.
            (void)o->dispatch(QStringLiteral("ShowControls"), platform::com::CallKind::Put, {false});
            (void)o->dispatch(QStringLiteral("FileName"), platform::com::CallKind::Put,
                              {dataPath + QStringLiteral("marov.mpg")});
            (void)o->dispatch(QStringLiteral("Play"), platform::com::CallKind::Method, {});
        }
        oDCFTDRESMUND->setText(
            GETRESSTRING(QStringLiteral("Mit freundlicher Genehmigung des Stadtplaungsamtes Dresmund"), 5026));
        // Set as soon as a player widget exists, whatever the calls above returned.
        film_ = true;
    } else {
        // The caption gives credit for the film, so it goes when no film is shown.
        oDCFTDRESMUND->hide();
        // Without a player the film's place shows the program's own animation.
        animation_ = new AnimationControl(oDCOCXFILM, 0);
        animation_->setGeometry(oDCOCXFILM->rect());
        // Playing starts only if the clip has frames. The picture area owns the control, so
        // nothing here deletes it.
        if (animation_->OpenClip(WelcomeClip())) animation_->Play();
    }
    // Over the window that opens it, on the screen as a whole.
    PlaceOnTheOwnersScreen(this, owner);
}

// With WA_DeleteOnClose Qt deletes the window later from the event loop, so closing from within
// the button's own click signal does not destroy the button under it.
void wdtaInfo::PBOK() { close(); }

wdtaInfo* SHOWINFO(QWidget* owner) {
    auto* info = new wdtaInfo(owner, GETVERSION(), gcPRGPath, gcDBKPath);
    info->show();
    return info;
}

}  // namespace marovelion
