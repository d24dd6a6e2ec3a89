// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion run takes of the settings: handed over once when the run starts, so that the
// run never reads settings that the window may change meanwhile.
#pragma once

#include <string>

// How a run's figures get their Ghostscript, each one that no other figure has run in: several at
// once, forked from an initialised Ghostscript where it can be, else fresh processes (Parallel);
// several at once, fresh processes always (Fresh); one fresh process per file in list order (Single).
enum class ConversionEngine { Parallel, Fresh, Single };

struct ConversionSettings {
    std::string program;            // the word that starts Ghostscript (a path or a bare name)
    std::string parameters;         // the user's Ghostscript parameters, as one command-line text
    bool preserveAttributes = true; // each PDF takes the attributes of its EPS
    ConversionEngine engine = ConversionEngine::Parallel;
    int jobs = 0;                   // at most this many figures at once; 0: one per core
    int timeoutSeconds = 0;         // a figure's Ghostscript is ended once it has run this long; 0: never
};
