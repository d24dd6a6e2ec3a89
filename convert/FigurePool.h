// SPDX-License-Identifier: GPL-3.0-or-later
// Carries a run's figures through their steps on several threads at once, up to a number at a
// time, while whoever shows the run takes them in list order: a figure starts only once the
// figures before it that write the file it reads or writes are through, and never more than a
// few figures ahead of the one being shown.
#pragma once

#include "convert/FigureJob.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FigurePool {
public:
    // What a thread does with a figure; it reports each stage it reaches through Reached.
    using Work = std::function<void(FigurePool& pool, size_t index, FigureJob& job)>;

    // jobs: the most figures at once; ahead: how far past the figure being shown a figure may
    // start (1: none starts before the one before it is through). cancelled: once it says yes,
    // no further figure starts.
    FigurePool(std::vector<std::unique_ptr<FigureJob>> figures, int jobs, size_t ahead, Work work,
               std::function<bool()> cancelled);
    ~FigurePool();   // waits for the threads, which end once the figures in progress are through
    FigurePool(const FigurePool&) = delete;
    FigurePool& operator=(const FigurePool&) = delete;

    FigureJob& Job(size_t index) { return *figures_[index]; }
    // Whether the figure has reached stage, now.
    bool Has(size_t index, FigureJob::Stage stage);
    // Waits until the figure reached stage; false when the run was cancelled first.
    bool WaitFor(size_t index, FigureJob::Stage stage);
    // From the threads: the figure has come this far.
    void Reached(size_t index, FigureJob::Stage stage);
    // The figure at index, the first not yet through, is through: later figures may use its files.
    void Through(size_t index);

private:
    void Serve();
    bool MayStart(size_t index) const;
    static std::vector<size_t> WaitsFor(const std::vector<std::unique_ptr<FigureJob>>& figures);

    std::vector<std::unique_ptr<FigureJob>> figures_;
    std::vector<FigureJob::Stage> stages_;
    const std::vector<size_t> waitsFor_;   // index + 1 of the figure to be through first, 0: none
    const size_t ahead_;
    const Work work_;
    const std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;      // the next figure to start
    size_t through_ = 0;   // how many figures in list order are through
    std::vector<std::thread> threads_;
};
