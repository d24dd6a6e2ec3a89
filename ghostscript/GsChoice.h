// SPDX-License-Identifier: GPL-3.0-or-later
// Which Ghostscript a run starts, and whether a run may start at all: one rule for the window, its
// preview and the command line. The configured executable runs whenever it starts (a wrapper
// script of the user's included); only when it does not, Ghostscript by its bare name from the
// search path. A run does not start with a parameter that would open Ghostscript's safe mode, an
// executable the system would cut, or no Ghostscript that starts.
#pragma once

#include <string>

// What a run chooses its Ghostscript from.
struct GsCandidates {
    std::string configured;        // the executable the configuration names
    bool bareNameStarts = false;   // Ghostscript starts by its bare name, from the search path
};

// The program word a run starts; empty when neither candidate starts.
// FindGhostscript starts nothing: a configured executable whose program file is there counts as
// one that starts. ProbeGhostscript starts the configured executable to see (a Ghostscript that
// ends at once, at most 5 s): what the window asks once for each run.
std::string FindGhostscript(const GsCandidates& candidates);
std::string ProbeGhostscript(const GsCandidates& candidates);

// Why a run may not start.
enum class RunRefusal { None, Parameter, Program, NoGhostscript };

struct RunCheck {
    RunRefusal refusal = RunRefusal::None;
    std::string word;      // the parameter or executable refused; with NoGhostscript the configured one
    std::string program;   // the program word the run starts, when it may

    bool Passed() const { return refusal == RunRefusal::None; }
};

// The check before a run with these parameters: the parameters, then the configured executable,
// then the choice of Ghostscript by choose (FindGhostscript or ProbeGhostscript), which is asked
// only once the others passed.
RunCheck CheckBeforeRun(const std::string& parameters, const GsCandidates& candidates,
                        std::string (*choose)(const GsCandidates&));
