// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF that Ghostscript wrote in the run's folder, held open for its commit and removed from the
// folder when the object goes.
#pragma once

#include "platform/OpenFiles.h"

#include <string>

class FigurePdf {
public:
    FigurePdf() = default;
    FigurePdf(platform::File file, std::string path);
    ~FigurePdf();
    FigurePdf(FigurePdf&& other) noexcept;
    FigurePdf& operator=(FigurePdf&& other) noexcept;
    FigurePdf(const FigurePdf&) = delete;
    FigurePdf& operator=(const FigurePdf&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    platform::File& File() { return file_; }

private:
    void Remove();

    platform::File file_;
    std::string path_;
};
