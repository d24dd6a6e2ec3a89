// SPDX-License-Identifier: GPL-3.0-or-later
// vellora-gs-fork's measuring child, a system file of the helper's: a child made ready for its
// figure as every child is (GsForkChild.cpp) measures where the figure puts its ink, within a
// time limit of its own, since its answer is the only way the program learns of its end.
#include "gsfork/posix/GsForkSystem.h"

#include "gsfork/InkProgram.h"
#include "gsfork/Interpreter.h"

#include <signal.h>
#include <unistd.h>

namespace gsfork {

namespace {

void OnAlarm(int)
{
    _exit(ink::kTimedOut);
}

}  // namespace

int MeasureInk(Interpreter& gs, const Figure& figure)
{
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigaction(SIGALRM, &action, nullptr);
    alarm(ink::kTimeLimitSeconds);
    // The figure measured beside its conversion is the conversion's rewritten copy, in the folder
    // around this one's.
    gs.PermitReading(figure.input);
    return gs.RunToEnd(ink::MeasureFigure(figure.input, figure.output));
}

}  // namespace gsfork
