// SPDX-License-Identifier: GPL-3.0-or-later
// What the Ghostscript locator's worker needs of the window it searches for: the four things it
// reports. Every call is made on the user-interface thread, through a synchronous hand-over.
#pragma once

#include <string>

class LocatorView {
public:
    virtual ~LocatorView() = default;

    // The walk of the drive at this place in the search's list begins.
    virtual void ShowDrive(int index) = 0;
    virtual void ShowFolder(const std::string& dir) = 0;
    // The executable is at path; the search stops.
    virtual void GsFoundAt(const std::string& path) = 0;
    // The search is over, found or not.
    virtual void LocatorFinished() = 0;
};
