// SPDX-License-Identifier: GPL-3.0-or-later
// What the conversion worker needs of the window a run happens in: the files, where their PDFs
// go, the cancel flag, and the few things it shows. The worker reads Files, PdfPathFor and
// IsCancelled on its own thread; every other call is made on the user-interface thread, through
// a synchronous hand-over.
#pragma once

#include "convert/FigureOutcome.h"
#include "platform/Names.h"

#include <cstddef>
#include <string>
#include <vector>

class ConversionView {
public:
    // The steps each file goes through, in order.
    enum class Step { CreatingTemp, Converting, Done };

    virtual ~ConversionView() = default;

    virtual const std::vector<std::string>& Files() const = 0;
    virtual bool IsCancelled() const = 0;
    // The PDF the file Files()[index] is converted into: beside it unless the view says otherwise.
    virtual std::string PdfPathFor(size_t index) const { return platform::ChangeFileExt(Files()[index], ".pdf"); }

    // A file begins: the last one's marks go, the path and the overall figures show, and the
    // first step is under way.
    virtual void StartFile(const std::string& path, int percent, int converted, int total) = 0;
    virtual void BeginStep(Step step) = 0;
    virtual void EndStep(Step step) = 0;
    // The file is done: its last step is ticked, none is under way, and the figures move on.
    virtual void EndFile(int percent, int converted, int total) = 0;
    // The file Files()[index] is through: its PDF is in place, or the outcome says why not. A file
    // the run was cancelled in has none.
    virtual void FigureDone(size_t index, const FigureOutcome& outcome) = 0;
    // The run is over: the window is reset and closes.
    virtual void EndRun() = 0;
};
