// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigurePdf.h"
#include "platform/OpenFiles.h"

#include <utility>

FigurePdf::FigurePdf(platform::File file, std::string path)
    : file_(std::move(file)), path_(std::move(path))
{
}

FigurePdf::~FigurePdf()
{
    Remove();
}

FigurePdf::FigurePdf(FigurePdf&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_))
{
    other.path_.clear();
}

FigurePdf& FigurePdf::operator=(FigurePdf&& other) noexcept
{
    if (this != &other) {
        Remove();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

// Only this very file goes: whatever else may stand under its name by then stays.
void FigurePdf::Remove()
{
    if (!path_.empty())
        platform::DeleteFileIfSame(path_, file_.Identity());
    path_.clear();
    file_.Close();
}
