// The claim of the update of the object databases on its marker UPDATE.INI, so that of two
// workstations that start at once on one data directory only one updates the profiles.
//
// The claim is an exclusive lock on the marker file itself (an open-file-description lock: every
// workstation on the share sees it, and it ends with its holder, a kill too). Whoever holds it
// runs the update and deletes the marker under it when nothing is left for later; a workstation
// that finds the marker claimed waits for the holder and looks again: a marker that is gone (or
// is another file now) was dealt with. A marker that cannot be opened for the lock (no write
// permission) is worked unclaimed, as before there was a claim; what stopped the claim is logged.
#pragma once

#include <QString>

#include <functional>

namespace marovelion {

class UpdateMarkerClaim {
public:
    enum class State {
        Held,         // this process holds the marker
        HeldByOther,  // another work area holds it
        Gone,         // there is no marker (any more): nothing to update
        Unclaimed,    // the marker is there but cannot be locked: worked without a claim
    };

    // Tries once; `windowsPath` names the marker.
    explicit UpdateMarkerClaim(const QString& windowsPath);
    ~UpdateMarkerClaim();  // releases the claim; the marker stays unless removeMarker() took it
    UpdateMarkerClaim(const UpdateMarkerClaim&) = delete;
    UpdateMarkerClaim& operator=(const UpdateMarkerClaim&) = delete;

    State state() const { return state_; }
    // While HeldByOther: tries again until the other lets go (then Held or Gone) or a bound of
    // some minutes has passed (then still HeldByOther). `between`, when given, runs in every
    // pause between two attempts (the caller's windows repaint in it).
    void waitForOther(const std::function<void()>& between = {});
    // Deletes the marker while it is held (or unclaimed); true when it is gone.
    bool removeMarker();

private:
    void tryTake();
    QString windowsPath_;
    QString native_;
    int fd_ = -1;
    State state_ = State::Unclaimed;
};

}  // namespace marovelion
