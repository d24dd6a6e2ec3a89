// A PDF that Ghostscript wrote in the run's folder, held open for its commit and removed from the
// folder when the object goes.
#pragma once

#include "platform/Platform.h"

#include <string>

class TFigurePdf {
public:
    TFigurePdf() = default;
    TFigurePdf(platform::File file, std::string path);
    ~TFigurePdf();
    TFigurePdf(TFigurePdf&& other) noexcept;
    TFigurePdf& operator=(TFigurePdf&& other) noexcept;
    TFigurePdf(const TFigurePdf&) = delete;
    TFigurePdf& operator=(const TFigurePdf&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    platform::File& File() { return file_; }

private:
    void Remove();

    platform::File file_;
    std::string path_;
};
