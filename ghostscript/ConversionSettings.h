// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion run takes of the settings: handed over once when the run starts, so that the
// run never reads settings that the window may change meanwhile.
#pragma once

#include <optional>
#include <string>

// How a run's figures get their Ghostscript, each one that no other figure has run in: several at
// once, forked from an initialised Ghostscript where it can be, else fresh processes (Parallel);
// several at once, fresh processes always (Fresh); one fresh process per file in list order (Single).
enum class ConversionEngine { Parallel, Fresh, Single };

// Which box a figure's page is: its integer %%BoundingBox (Declared); its %%HiResBoundingBox, else
// that one (HiRes); its %%ExactBoundingBox, else as HiRes (Exact); or its drawing's box as the box
// check measures it, rounded outward to whole points (Drawing).
enum class BoxChoice { Declared, HiRes, Exact, Drawing };

// The word for each choice, as the configuration file and the command line name it.
inline const char* BoxChoiceName(BoxChoice box)
{
    switch (box) {
    case BoxChoice::HiRes: return "hires";
    case BoxChoice::Exact: return "exact";
    case BoxChoice::Drawing: return "drawing";
    case BoxChoice::Declared: break;
    }
    return "declared";
}

// The choice a word names, in any letter case; none for any other word.
inline std::optional<BoxChoice> BoxChoiceNamed(const std::string& word)
{
    std::string lower;
    for (char c : word)
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (BoxChoice box : {BoxChoice::Declared, BoxChoice::HiRes, BoxChoice::Exact, BoxChoice::Drawing}) {
        if (lower == BoxChoiceName(box))
            return box;
    }
    return std::nullopt;
}

struct ConversionSettings {
    std::string program;            // the word that starts Ghostscript (a path or a bare name)
    std::string parameters;         // the user's Ghostscript parameters, as one command-line text
    bool preserveAttributes = true; // each PDF takes the attributes of its EPS
    ConversionEngine engine = ConversionEngine::Parallel;
    int jobs = 0;                   // at most this many figures at once; 0: one per core
    BoxChoice box = BoxChoice::Declared;   // which box each page is
    bool checkBox = false;          // each figure's drawing checked against its box beside its conversion
    int timeoutSeconds = 0;         // a figure's Ghostscript is ended once it has run this long; 0: never
    bool server = false;            // a server of this user's may fork the figures (GsServer.h)
};
