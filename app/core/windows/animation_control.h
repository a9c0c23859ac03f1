// The animation control of the welcome window and the progress dialog.
//
// Like the window system's animation control it plays silent clips of uncompressed AVI
// (8-bit palette, 24- or 32-bit frames) from a file, or a clip from a resource library, on
// a timer, each frame centred in the control with the first frame's corner colour taken as
// transparent. A file that is missing or holds no such clip leaves the control empty.
// The one resource library here is the shell library's: resource 160 is its file-copy clip.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QTimer;

namespace marovelion {

struct AviClip {
    std::vector<QImage> frames;
    int microsecondsPerFrame = 66666;
};

// Reads an uncompressed AVI; an empty clip when the file is none.
AviClip ReadUncompressedAvi(const QString& nativePath);
// Writes frames (all of the first frame's size) as an uncompressed 24-bit AVI.
bool WriteUncompressedAvi(const QString& nativePath, const AviClip& clip);
// A clip of the shell library by resource number; empty for an unknown number.
AviClip ShellLibraryClip(int resource);
// The clip shipped as OVRA.AVI: pages flying between two planning sheets.
AviClip WelcomeClip();

class AnimationControl : public QWidget {
    Q_OBJECT
public:
    AnimationControl(QWidget* parent, int id);

    // Opens a file in Windows form; false (and empty) when it holds no clip.
    bool Open(const QString& windowsPath);
    bool OpenResource(int resource);
    // Takes a clip the program carries (WelcomeClip); false when it is empty.
    bool OpenClip(AviClip clip);
    void Play();
    void Stop();
    bool IsPlaying() const;
    bool IsEmpty() const { return clip_.frames.empty(); }
    int FrameCount() const { return static_cast<int>(clip_.frames.size()); }
    int CurrentFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setClip(AviClip clip);
    AviClip clip_;
    int frame_ = 0;
    QTimer* timer_;
};

}  // namespace marovelion
