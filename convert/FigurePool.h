// SPDX-License-Identifier: GPL-3.0-or-later
// Carries a run's figures through their steps on several threads at once, up to a number at a
// time, while whoever shows the run takes them in list order. A thread that is free starts the
// next figure waiting, whatever its place: the large ones first, the largest first, so that no
// core is left idle at the end while one of them runs on; the rest in list order. A figure starts
// only once the figures before it that write the file it reads or writes are through, and no
// further past the one being shown than the files a finished figure holds while it waits allow.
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
    // start (1: none starts before the one before it is through, and all start in list order).
    // cancelled: once it says yes, no further figure starts.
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
    // The next figure to start, or none (the figures' count) while none may.
    size_t NextToStart();
    static std::vector<size_t> WaitsFor(const std::vector<std::unique_ptr<FigureJob>>& figures);
    static std::vector<size_t> StartOrder(const std::vector<std::unique_ptr<FigureJob>>& figures, size_t ahead,
                                          size_t& large);

    std::vector<std::unique_ptr<FigureJob>> figures_;
    std::vector<FigureJob::Stage> stages_;
    const std::vector<size_t> waitsFor_;   // index + 1 of the figure to be through first, 0: none
    const size_t ahead_;
    size_t large_ = 0;                     // how many large figures start first
    const std::vector<size_t> order_;      // the figures in the order they start
    const Work work_;
    const std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;      // how many of order_ have started or been passed by for good
    size_t through_ = 0;   // how many figures in list order are through
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
