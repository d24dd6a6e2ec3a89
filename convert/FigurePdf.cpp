#include "convert/FigurePdf.h"

#include <utility>

TFigurePdf::TFigurePdf(platform::File file, std::string path)
    : file_(std::move(file)), path_(std::move(path))
{
}

TFigurePdf::~TFigurePdf()
{
    Remove();
}

TFigurePdf::TFigurePdf(TFigurePdf&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_))
{
    other.path_.clear();
}

TFigurePdf& TFigurePdf::operator=(TFigurePdf&& other) noexcept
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
void TFigurePdf::Remove()
{
    if (!path_.empty())
        platform::DeleteFileIfSame(path_, file_.Identity());
    path_.clear();
    file_.Close();
}
