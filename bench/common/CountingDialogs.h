// SPDX-License-Identifier: GPL-3.0-or-later
// The message-box seam of a benchmark run: every message is a figure that failed, so it is
// counted, shown on the error output and answered at once.
#pragma once

#include "toolkit/Dialogs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace benchfig {

class CountingDialogs : public toolkit::DialogProvider {
public:
    int messages = 0;
    toolkit::MsgResult ShowMessage(const toolkit::MessageRequest& request) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        return toolkit::MsgResult::Ok;
    }
    bool RunFileDialog(const toolkit::FileDialogOptions&, std::vector<std::string>&) override { return false; }
};

}  // namespace benchfig
