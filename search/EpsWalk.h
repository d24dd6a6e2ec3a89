// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search's rules for the shared walk: every entry named *.eps, *.epsi or *.epsf that is
// not a directory, whatever its attributes; hidden sub-directories are entered, system ones are
// not, and neither are the mounts of the system's pseudo file systems. PostScript files (*.ps)
// are no EPS files and are not taken, but counted, so that the search can say so.
#pragma once

#include "platform/Find.h"
#include "search/DirWalk.h"

#include <string>

namespace search {

class EpsWalk : public DirWalk {
public:
    // The *.ps files the walks so far passed over.
    int PostScriptPassedOver() const { return postScript_; }

protected:
    bool IsWantedFile(const platform::FindEntry& entry) const override;
    void FilePassedOver(const platform::FindEntry& entry) override;
    bool EntersSubdirectory(const platform::FindEntry& entry) const override;

private:
    int postScript_ = 0;
};

// Whether a file name is one the EPS search takes (*.eps, *.epsi, *.epsf in any letter case).
bool IsEpsFileName(const std::string& name);

// What a search says of the count (at least 1) PostScript files it passed over, with how to
// convert them: "3 .ps files not taken; name them to convert them" for the verb "name" (and a
// place after the files, such as " on the list", when given).
std::string PostScriptNotTakenText(int count, const std::string& verb, const std::string& place = "");

}  // namespace search
