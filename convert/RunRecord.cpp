// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/RunRecord.h"

#include "platform/Files.h"
#include "platform/Names.h"

void RunRecord::Clear()
{
    started_.clear();
    converted_.clear();
}

bool RunRecord::Done(const std::string& path) const
{
    if (converted_.count(path) != 0)
        return true;
    return started_.count(path) == 0 && platform::FileExists(platform::ChangeFileExt(path, ".pdf"));
}
