// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigurePool.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace {

// How often a wait looks at the cancel flag, which is set without a word to the waiters.
constexpr int kPollMs = 20;

}  // namespace

FigurePool::FigurePool(std::vector<std::unique_ptr<FigureJob>> figures, int jobs, size_t ahead, Work work,
                       std::function<bool()> cancelled)
    : figures_(std::move(figures)),
      stages_(figures_.size(), FigureJob::Stage::Waiting),
      waitsFor_(WaitsFor(figures_)),
      ahead_(std::max<size_t>(ahead, 1)),
      work_(std::move(work)),
      cancelled_(std::move(cancelled))
{
    const size_t threads = std::min(figures_.size(), static_cast<size_t>(std::max(jobs, 1)));
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Serve(); });
}

FigurePool::~FigurePool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = figures_.size();   // nothing further starts
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

// A figure that reads or writes the file an earlier figure's PDF goes to starts once that earlier
// figure is through, as it would one after the other.
std::vector<size_t> FigurePool::WaitsFor(const std::vector<std::unique_ptr<FigureJob>>& figures)
{
    std::vector<size_t> waits(figures.size(), 0);
    std::map<std::string, size_t> lastWriter;   // PDF path -> index + 1 of its last figure
    for (size_t i = 0; i < figures.size(); ++i) {
        for (const std::string* path : {&figures[i]->EpsPath(), &figures[i]->PdfPath()}) {
            const auto writer = lastWriter.find(platform::FileIdentityKey(*path));
            if (writer != lastWriter.end())
                waits[i] = std::max(waits[i], writer->second);
        }
        lastWriter[platform::FileIdentityKey(figures[i]->PdfPath())] = i + 1;
    }
    return waits;
}

bool FigurePool::MayStart(size_t index) const
{
    return index < through_ + ahead_ && waitsFor_[index] <= through_;
}

void FigurePool::Serve()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                if (next_ >= figures_.size() || cancelled_())
                    return;
                if (MayStart(next_))
                    break;
                changed_.wait_for(lock, std::chrono::milliseconds(kPollMs));
            }
            index = next_++;
            stages_[index] = FigureJob::Stage::Started;
        }
        work_(*this, index, *figures_[index]);
        Reached(index, FigureJob::Stage::Converted);
    }
}

void FigurePool::Reached(size_t index, FigureJob::Stage stage)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stages_[index] = std::max(stages_[index], stage);
    }
    changed_.notify_all();
}

bool FigurePool::Has(size_t index, FigureJob::Stage stage)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stages_[index] >= stage;
}

bool FigurePool::WaitFor(size_t index, FigureJob::Stage stage)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stages_[index] >= stage)
            return true;
        // A figure under way ends soon after a cancel; one not started never will.
        if (cancelled_() && stages_[index] == FigureJob::Stage::Waiting)
            return false;
        changed_.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
}

void FigurePool::Through(size_t index)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        through_ = std::max(through_, index + 1);
    }
    changed_.notify_all();
}
