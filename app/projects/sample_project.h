// The demo's sample project: one project with two drawings of the CAD program and the area
// balance of each, so that a newcomer's first start shows the project window, the drawing page
// and the balance window with something in them.
//
// Laid out by the register's own code into the data directory (the current directory): the
// record and the six directories as the new-project wizard makes them, below `baseDirectory`
// (a full Windows path with a trailing backslash; the wizard's proposals <base><name>\CAD and
// its siblings); the drawing files, which `writeDrawings` has the CAD program save; an area
// result table FL_<drawing> per drawing in the attribute-data directory, created and filled as
// the CAD side's CreateDB, WriteDB and NumDB requests fill it; a balance schema "Flächenbilanz
// Am Bach" that holds every area code of both drawings in its groups, as the definition editor
// writes one (kept when one of that name exists); then the drawings' rows in the drawing
// register with a general note each, as the drawing page adds them.
//
// Only into a register without a project (rows only marked deleted do not count): a register
// that holds one is left alone, and so is everything else. A drawing file that exists is kept.
// The record comes after the files and tables, so a failure before it leaves no project in the
// register, and the next run lays out again what is missing. Should only the drawing rows
// fail, the project stands; the drawing page adds them when it lists its drawings.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace marovelion {

struct SampleProject {
    bool laidOut = false;  // false: the register held a project, nothing was done
    QString name;
    QStringList drawings;  // full Windows paths
};

// Has the CAD program save a new drawing under each of these full Windows paths.
using SampleDrawingWriter = std::function<platform::Status(const QStringList& files)>;

platform::Result<SampleProject> layOutSampleProject(const QString& baseDirectory,
                                                    const SampleDrawingWriter& writeDrawings);

}  // namespace marovelion
