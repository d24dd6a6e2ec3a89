// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which a run's threads start its figures: real files of the sizes given, one thread
// noting the order its figures come in.
#include "convert/FigurePool.h"
#include "platform/WorkFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The large figures first, the largest first, the rest in list order; where only one may be
// under way ahead of the one on show, list order alone.
TEST(FigurePool, LargeFiguresStartFirstAndTheRestInListOrder)
{
    const struct {
        const char* what;
        std::vector<size_t> kib;   // each figure's size
        size_t ahead;
        std::vector<size_t> order;
    } cases[] = {
        {"all small", {8, 8, 9, 8}, 100, {0, 1, 2, 3}},
        {"two large ones, the larger first", {8, 8, 2048, 9, 4096, 8}, 100, {4, 2, 0, 1, 3, 5}},
        {"one at a time", {8, 8, 2048}, 1, {0, 1, 2}},
        {"all large alike", {2048, 2048, 2048}, 100, {0, 1, 2}},
        {"larger, but not by far", {100, 120, 400, 90}, 100, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const platform::WorkFolder run("vellora-test-");
        const pdfcommit::CommitHooks hooks;
        std::vector<std::unique_ptr<FigureJob>> jobs;
        for (size_t i = 0; i < c.kib.size(); ++i) {
            const std::string eps = dir.Write("f" + std::to_string(i) + ".eps", std::string(c.kib[i] * 1024, '%'));
            jobs.push_back(std::make_unique<FigureJob>(eps, eps + ".pdf", run, "f" + std::to_string(i), hooks));
        }
        std::mutex mutex;
        std::vector<size_t> order;
        {
            FigurePool pool(std::move(jobs), 1, c.ahead,
                            [&](FigurePool& p, size_t index, FigureJob&) {
                                {
                                    const std::lock_guard<std::mutex> lock(mutex);
                                    order.push_back(index);
                                }
                                if (c.ahead == 1)
                                    p.Through(index);   // as the run shows them, one after the other
                            },
                            [] { return false; });
            for (size_t i = 0; i < c.kib.size(); ++i)
                ASSERT_TRUE(pool.WaitFor(i, FigureJob::Stage::Converted));
        }
        EXPECT_EQ(c.order, order);
    }
}

}  // namespace
