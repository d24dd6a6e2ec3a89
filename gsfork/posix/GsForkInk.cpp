// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's measuring child, a system file of the helper's: a child made ready for its
// figure as every child is (GsForkChild.cpp), its time limit the helper's, measures where the
// figure puts its ink.
#include "gsfork/posix/GsForkSystem.h"

#include "gsfork/InkProgram.h"
#include "gsfork/Interpreter.h"

namespace gsfork {

int MeasureInk(Interpreter& gs, const Figure& figure)
{
    // The figure measured beside its conversion is the conversion's rewritten copy, in the folder
    // around this one's.
    gs.PermitReading(figure.input);
    return gs.RunToEnd(ink::MeasureFigure(figure.input, figure.output));
}

}  // namespace gsfork
