/*
 * Checks the AVI reader and writer, the welcome and about windows and the progress dialog with
 * real widgets and with files in a scratch directory. The window tests share a fixture that makes
 * that directory current; the files they write and the control they register then steer whether
 * film, animation or nothing is shown. State is read through the windows' accessors, and events
 * are pumped by hand because no event loop runs. Screenshots are saved only when a screenshot
 * directory is set.
 */
#include "app/core/startup/globals.h"
#include "app/core/windows/about_window.h"
#include "app/core/windows/animation_control.h"
#include "app/core/windows/wdlg_animation.h"
#include "app/core/windows/welcome_window.h"
#include "platform/com/control_factory.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>

using namespace marovelion;

namespace {

// Makes a scratch directory the current one, because the welcome window looks up its media by bare
// file name: what lies in this directory decides what it shows.
class MediaDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/DBK");
        QDir().mkpath(dir_);
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir_)).ok());
    }
    // Kept out of SetUp so that a test can also run without the animation and the logo, as
    // WelcomeWithoutMediaFilesStaysEmpty does.
    void shipMedia() {
        ASSERT_TRUE(WriteUncompressedAvi(dir_ + QStringLiteral("/OVRA.AVI"), WelcomeClip()));
        QImage logo(212, 50, QImage::Format_RGB32);
        logo.fill(QColor(0, 110, 60));
        ASSERT_TRUE(logo.save(dir_ + QStringLiteral("/mrv.bmp"), "BMP"));
    }
    QString dir_;
};

}  // namespace

TEST(AnimationClip, UncompressedAviRoundTrip) {
    AviClip clip;
    clip.microsecondsPerFrame = 50000;
    for (int i = 0; i < 3; ++i) {
        // At 24 bits a row of 7 pixels takes 21 bytes and is padded to 24, so a reader that
        // ignores the padding would shift the later rows.
        QImage f(7, 5, QImage::Format_RGB32);  // an odd width pads every row
        // The red part differs per frame (0, 10, 20), so frames that come back in the wrong order
        // are noticed.
        f.fill(QColor(10 * i, 20, 30));
        // Red in the top left corner and blue in the bottom right one show up rows stored upside
        // down as well as swapped colour channels.
        f.setPixel(0, 0, qRgb(255, 0, 0));
        f.setPixel(6, 4, qRgb(0, 0, 255));
        clip.frames.push_back(f);
    }
    const QString file = testing_env::scratchDir() + QStringLiteral("/clip.avi");
    ASSERT_TRUE(WriteUncompressedAvi(file, clip));
    const AviClip back = ReadUncompressedAvi(file);
    ASSERT_EQ(back.frames.size(), 3u);
    EXPECT_EQ(back.microsecondsPerFrame, 50000);
    // Both sides are compared as RGB32, because images of different pixel formats do not compare
    // equal and the reader is free to choose its own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.frames[size_t(i)].convertToFormat(QImage::Format_RGB32), clip.frames[size_t(i)]) << i;
}

TEST(AnimationClip, NoClipInOtherFiles) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/film.avi");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A well-formed but hollow file: the RIFF size of 16 covers the form type, the list header and
    // its type, and the list size of 4 covers the word movi alone, so no frame follows. The length
    // 24 is given because the text holds zero bytes, at which a plain C string would end.
    f.write("RIFF\x10\0\0\0AVI LIST\x04\0\0\0movi", 24);
    f.close();
    EXPECT_TRUE(ReadUncompressedAvi(file).frames.empty());
    EXPECT_TRUE(ReadUncompressedAvi(testing_env::scratchDir() + QStringLiteral("/missing.avi")).frames.empty());
    EXPECT_FALSE(ShellLibraryClip(160).frames.empty());
    EXPECT_TRUE(ShellLibraryClip(161).frames.empty());
}

TEST_F(MediaDir, WelcomeWithoutPlayerPlaysTheAnimation) {
    shipMedia();
    wdtaWelcome welcome(nullptr, QStringLiteral("5 150305"));
    EXPECT_FALSE(welcome.FilmPlaying());
    ASSERT_NE(welcome.Animation(), nullptr);
    EXPECT_FALSE(welcome.Animation()->IsEmpty());
    EXPECT_TRUE(welcome.Animation()->IsPlaying());
    EXPECT_EQ(welcome.Animation()->objectName(), QStringLiteral("100"));
    EXPECT_EQ(welcome.Animation()->geometry(), welcome.WelcomeBitmap()->geometry());
    // isHidden tells of an explicit hide and so already means something here; before the window is
    // shown, isVisible would be false for its children in either case.
    EXPECT_TRUE(welcome.OCXFILM()->isHidden());
    EXPECT_TRUE(welcome.WelcomeBitmap()->isHidden());
    EXPECT_EQ(welcome.FTVERSION()->text(), QStringLiteral("5 150305"));
    EXPECT_TRUE(welcome.TimerActive());
    EXPECT_TRUE(welcome.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(welcome.windowTitle(), QStringLiteral("Programmstart..."));

    // The setter replaces the text rather than appending to it and returns what the label then
    // holds, which the getter must repeat.
    welcome.TXTACTION(QStringLiteral("eins"));
    EXPECT_EQ(welcome.TXTACTION(QStringLiteral("zwei")), QStringLiteral("zwei"));
    EXPECT_EQ(welcome.TXTACTION(), QStringLiteral("zwei"));
    welcome.show();
    QApplication::processEvents();
    // Whether the logo was painted is decided while a paint event is handled, so one is forced
    // before asking.
    welcome.Logo()->repaint();
    EXPECT_TRUE(welcome.Logo()->Painted());
    if (!platform::gui::screenshotDir().isEmpty()) {
        welcome.TXTACTION(QStringLiteral("Ich prüfe Datenkonsistenz..."));
        EXPECT_FALSE(platform::gui::saveScreenshot(&welcome, QStringLiteral("welcome")).isEmpty());
    }
}

// A media player that shows nothing: the window's film state is what is looked at.
void registerMediaPlayer() {
    // The factory supplies a bare widget and no automation object. That is enough for the window
    // to count the film as playing, since it asks for a control and a film file, not for
    // successful playback.
    platform::com::addControlClass(
        {"MediaPlayer.MediaPlayer.1", "{22D6F312-B0F6-11D0-94AB-0080C74C7E95}", "Windows Media Player", "MSDXM.OCX",
         [](QWidget* parent) { return platform::com::EmbeddedControl{new QWidget(parent)}; }});
    ASSERT_TRUE(platform::com::registerControlLibrary(QStringLiteral("MSDXM.OCX")).ok());
}

// While the film plays, its control stands where the picture stood, the picture is hidden, and
// nothing on the surface lies on anything.
TEST_F(MediaDir, WelcomeWithAPlayerShowsTheFilmInThePicturesPlace) {
    registerMediaPlayer();
    // An empty file will do: the window checks only that a regular file of this name exists.
    QFile film(dir_ + QStringLiteral("/marov.mpg"));
    ASSERT_TRUE(film.open(QIODevice::WriteOnly));
    film.close();
    wdtaWelcome welcome(nullptr, QStringLiteral("5 150305"));
    ASSERT_TRUE(welcome.FilmPlaying());
    welcome.show();
    QApplication::processEvents();
    EXPECT_TRUE(welcome.OCXFILM()->isVisible());
    EXPECT_TRUE(welcome.WelcomeBitmap()->isHidden());
    // The surface's controls; the painted frame lies over the whole window by design.
    EXPECT_LAYOUT_FITS(welcome.Surface());
}

TEST_F(MediaDir, AboutWindowWithAPlayerShowsTheFilmAndItsNotice) {
    registerMediaPlayer();
    // Allocated on the heap because the about window ends its own life, as
    // AboutWindowWithoutPlayer checks after PBOK.
    auto* info =
        new wdtaInfo(nullptr, QStringLiteral("5 150305"), QStringLiteral("Z:\\NIRGENDS\\"), QStringLiteral("Z:\\"));
    ASSERT_TRUE(info->FilmPlaying());
    info->show();
    QApplication::processEvents();
    EXPECT_TRUE(info->FTDRESMUND()->isVisible());
    EXPECT_LAYOUT_FITS(info);
    info->close();
}

// Without a player the about window's left half, where the film would play, shows the program's
// own animation, and no notice of the film's source.
TEST_F(MediaDir, AboutWindowWithoutAPlayerShowsTheAnimationInTheFilmsPlace) {
    auto* info =
        new wdtaInfo(nullptr, QStringLiteral("5 150305"), QStringLiteral("Z:\\NIRGENDS\\"), QStringLiteral("Z:\\"));
    EXPECT_FALSE(info->FilmPlaying());
    info->show();
    QApplication::processEvents();
    AnimationControl* animation = info->Animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->IsEmpty());
    EXPECT_TRUE(animation->IsPlaying());
    EXPECT_TRUE(animation->isVisible());
    const QWidget* film = info->findChild<QWidget*>(QStringLiteral("OCXFILM"));
    ASSERT_NE(film, nullptr);
    // Both rectangles are mapped to the window first, so the comparison holds even if the two
    // widgets have different parents.
    EXPECT_EQ(QRect(animation->mapTo(info, QPoint(0, 0)), animation->size()),
              QRect(film->mapTo(info, QPoint(0, 0)), film->size()));
    EXPECT_TRUE(info->FTDRESMUND()->isHidden());
    info->close();
}

// With no files shipped the animation control is still created, only empty, and the logo reports
// that it painted nothing. Callers can therefore rely on Animation() being there whenever no film
// plays.
TEST_F(MediaDir, WelcomeWithoutMediaFilesStaysEmpty) {
    wdtaWelcome welcome(nullptr, QString());
    ASSERT_NE(welcome.Animation(), nullptr);
    EXPECT_TRUE(welcome.Animation()->IsEmpty());
    EXPECT_TRUE(welcome.OCXFILM()->isHidden());
    welcome.show();
    QApplication::processEvents();
    welcome.Logo()->repaint();
    EXPECT_FALSE(welcome.Logo()->Painted());
    EXPECT_TRUE(welcome.FTVERSION()->text().isEmpty());
}

TEST_F(MediaDir, DestroyEndsAnimationAndTimer) {
    shipMedia();
    auto* welcome = new wdtaWelcome(nullptr, QString());
    // QPointer turns null when its object is destroyed, which lets the test watch both lifetimes
    // without touching freed memory.
    QPointer<wdtaWelcome> alive(welcome);
    QPointer<AnimationControl> animation(welcome->Animation());
    welcome->show();
    welcome->Destroy();
    // The animation is gone as soon as Destroy returns, while the window itself is only marked for
    // deletion; that is why TimerActive can still be asked on the next line.
    EXPECT_TRUE(animation.isNull());
    EXPECT_FALSE(welcome->TimerActive());
    // Carries out the pending deleteLater, for which an event loop would otherwise be needed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(WelcomeFrame, LinesLieTwoPixelsInside) {
    // The four lines form one path, each starting where the one before ended: from the right
    // border along the bottom, up the left side, along the top and down to the lower border. For
    // 100 by 50 it runs (100,48), (0,48), (0,2), (98,2), (98,50).
    const auto lines = wdtaWelcome::FrameLines(QSize(100, 50));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], QLine(100, 48, 0, 48));  // lower edge, 2 above the bottom
    EXPECT_EQ(lines[1], QLine(0, 48, 0, 2));     // left edge on the border
    EXPECT_EQ(lines[2], QLine(0, 2, 98, 2));     // upper edge, 2 below the top
    EXPECT_EQ(lines[3], QLine(98, 2, 98, 50));   // right edge, 2 inside the right border
}

TEST_F(MediaDir, AboutWindowWithoutPlayer) {
    QDir().mkpath(testing_env::scratchDir() + QStringLiteral("/PRG"));
    QFile vlx(testing_env::scratchDir() + QStringLiteral("/PRG/MAROVELION.VLX"));
    ASSERT_TRUE(vlx.open(QIODevice::WriteOnly));
    // This modification time is the source of the CAD date expected below, 15.03.2004. It is set
    // while the file is open, as QFile requires, and nothing is written that could change it
    // again.
    ASSERT_TRUE(vlx.setFileTime(QDateTime(QDate(2004, 3, 15), QTime(10, 0)), QFileDevice::FileModificationTime));
    vlx.close();
    const QString prg = platform::fs::windowsPath(testing_env::scratchDir() + QStringLiteral("/PRG")) + u'\\';
    // Two windows live side by side: one with a version and an existing program directory, one
    // with neither.
    auto* first = new wdtaInfo(nullptr, QStringLiteral("5 150305"), prg, QStringLiteral("Z:\\"));
    auto* second = new wdtaInfo(nullptr, QString(), QStringLiteral("Z:\\NIRGENDS\\"), QStringLiteral("Z:\\"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Über Korvalin Marovelion 5"));
    EXPECT_EQ(first->FT_VERSION()->text(), QStringLiteral("Version: 5 150305"));
    // The DB part is the same in both windows, so it depends on neither the version text nor the
    // directory. Only the CAD part follows the file, and it keeps its dots with blanks between
    // them when there is none.
    EXPECT_EQ(first->FTDETAIL()->text(), QStringLiteral("DB: 15.18.05 CAD: 15.03.2004"));
    EXPECT_EQ(second->FT_VERSION()->text(), QStringLiteral("Version: "));
    EXPECT_EQ(second->FTDETAIL()->text(), QStringLiteral("DB: 15.18.05 CAD:   .  .    "));
    EXPECT_FALSE(first->FilmPlaying());
    EXPECT_TRUE(first->FTDRESMUND()->isHidden());
    first->show();
    second->show();
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    if (!platform::gui::screenshotDir().isEmpty()) {
        EXPECT_FALSE(platform::gui::saveScreenshot(first, QStringLiteral("about")).isEmpty());
    }
    // PBOK must also dispose of the window, not merely hide it; the pointer turns null once the
    // deferred deletion has run.
    QPointer<wdtaInfo> gone(first);
    first->PBOK();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    second->close();
}

// Opened from a window at the screen's bottom right corner, the about window lies on the screen.
TEST_F(MediaDir, TheAboutWindowOpensOnTheScreenOverItsOwner) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner is 200 by 150 and ends one pixel short of the corner, so a larger window centred
    // over it would leave the screen.
    owner.setGeometry(screen.right() - 200, screen.bottom() - 150, 200, 150);
    owner.show();
    QApplication::processEvents();
    wdtaInfo* info = SHOWINFO(&owner);
    QApplication::processEvents();
    const QRect frame = info->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                        << frame.height();
    // Centred over the owner it would reach past the corner: it stands in the corner.
    EXPECT_EQ(frame.bottomRight(), screen.bottomRight());
    info->close();
}

TEST(AnimationDialog, DefaultsAndEndingTwice) {
    QWidget owner;
    owner.setCursor(Qt::CrossCursor);
    // A copy, not a reference: the counters are shared by the whole process and other dialogs move
    // them too, so only differences from this point count.
    const ShellLibraryCounts before = shellLibraryCounts();
    {
        // The inner block makes the destructor run before the last two checks, which prove that it
        // does not count a second free after ENDDIALOG.
        WDLGANIMATION dialog(&owner);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kopieren..."));
        EXPECT_EQ(dialog.Resource(), 160);
        EXPECT_FALSE(dialog.Animation()->IsEmpty());
        EXPECT_TRUE(dialog.Animation()->IsPlaying());
        EXPECT_TRUE(dialog.FTDUMMY()->isHidden());
        EXPECT_EQ(dialog.cursor().shape(), Qt::WaitCursor);
        dialog.INFO(QStringLiteral("Projektinformationen exportieren"));
        EXPECT_EQ(dialog.FTANIMATION()->text(), QStringLiteral("Projektinformationen exportieren"));
        dialog.SHOW();
        EXPECT_TRUE(dialog.isVisible());
        if (!platform::gui::screenshotDir().isEmpty()) {
            platform::gui::saveScreenshot(&dialog, QStringLiteral("animation"));
        }
        dialog.ENDDIALOG();
        EXPECT_EQ(dialog.Result(), 99);
        EXPECT_EQ(dialog.cursor().shape(), Qt::CrossCursor);
        // A second call with another code changes neither the result nor the number of frees.
        dialog.ENDDIALOG(2);
        EXPECT_EQ(dialog.Result(), 99);
        EXPECT_EQ(shellLibraryCounts().frees - before.frees, 1);
    }
    EXPECT_EQ(shellLibraryCounts().loads - before.loads, 1);
    EXPECT_EQ(shellLibraryCounts().frees - before.frees, 1);
}

TEST(AnimationDialog, UnknownResourceStillShowsTheDescription) {
    // 999 is no known clip, so the control stays empty; the dialog must still work as a plain text
    // window, here even without an owner.
    WDLGANIMATION dialog(nullptr, QStringLiteral("Festsetzung importieren"), QVariant(), 999);
    EXPECT_TRUE(dialog.Animation()->IsEmpty());
    dialog.INFO(QStringLiteral("Bitte warten"));
    EXPECT_EQ(dialog.FTANIMATION()->text(), QStringLiteral("Bitte warten"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Festsetzung importieren"));
    dialog.ENDDIALOG();
}
