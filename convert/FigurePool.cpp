// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/FigurePool.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace {

// How often a wait looks at the cancel flag, which is set without a word to the waiters.
constexpr int kPollMs = 20;
// A figure is large, and starts before the others, when its EPS is this many times the run's
// middle size, and at least kLargeBytes: a figure of a few kilobytes is quick whatever the rest.
constexpr int64_t kLargeFactor = 16;
constexpr int64_t kLargeBytes = 256 * 1024;

}  // namespace

FigurePool::FigurePool(std::vector<std::unique_ptr<FigureJob>> figures, int jobs, size_t ahead, Work work,
                       std::function<bool()> cancelled)
    : figures_(std::move(figures)),
      stages_(figures_.size(), FigureJob::Stage::Waiting),
      waitsFor_(WaitsFor(figures_)),
      ahead_(std::max<size_t>(ahead, 1)),
      order_(StartOrder(figures_, ahead_, large_)),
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
        ending_ = true;   // nothing further starts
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

// The large figures first, largest first; the others in list order. One figure at a time in
// list order goes in list order only.
std::vector<size_t> FigurePool::StartOrder(const std::vector<std::unique_ptr<FigureJob>>& figures, size_t ahead,
                                           size_t& largeCount)
{
    std::vector<size_t> order(figures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (ahead <= 1 || figures.size() < 2)
        return order;
    std::vector<int64_t> sizes;
    for (const auto& figure : figures)
        sizes.push_back(platform::FileSize(figure->EpsPath()));
    std::vector<int64_t> sorted = sizes;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int64_t middle = std::max<int64_t>(sorted[sorted.size() / 2], 1);
    const auto large = [&](size_t i) { return sizes[i] >= kLargeBytes && sizes[i] / kLargeFactor >= middle; };
    largeCount = static_cast<size_t>(std::count_if(order.begin(), order.end(), large));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (large(a) != large(b))
            return large(a);
        return large(a) && sizes[a] > sizes[b];
    });
    return order;
}

bool FigurePool::MayStart(size_t index) const
{
    return index < through_ + ahead_ && waitsFor_[index] <= through_;
}

size_t FigurePool::NextToStart()
{
    // Those started stay behind next_; a figure that may not start yet keeps its place.
    while (next_ < order_.size() && stages_[order_[next_]] != FigureJob::Stage::Waiting)
        ++next_;
    for (size_t at = next_; at < order_.size(); ++at) {
        const size_t index = order_[at];
        if (stages_[index] == FigureJob::Stage::Waiting && MayStart(index))
            return index;
        if (at >= large_ && index >= through_ + ahead_)
            break;   // the rest, in list order, are further still
    }
    return figures_.size();
}

void FigurePool::Serve()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                if (ending_ || cancelled_())
                    return;
                index = NextToStart();
                if (index < figures_.size())
                    break;
                if (next_ >= order_.size())
                    return;   // every figure has started
                changed_.wait_for(lock, std::chrono::milliseconds(kPollMs));
            }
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
