// SPDX-License-Identifier: GPL-3.0-or-later
// The worker-thread class: synchronous calls into the user-interface thread, the end step,
// freeing, and waiting for workers at program exit.
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using toolkit::Thread;

namespace {

// Records what happened to it in a log that outlives it.
struct Log {
    std::atomic<int> calls{0};
    std::atomic<int> callsOffMainThread{0};
    bool finishedOnMainThread = false;
    bool destroyed = false;
    bool errorCameBack = false;
};

class CountingWorker : public Thread {
public:
    CountingWorker(Log& log, int calls, toolkit::Form* dialog = nullptr)
        : log_(log), calls_(calls), dialog_(dialog) {}
    ~CountingWorker() override { log_.destroyed = true; }

protected:
    void Execute() override
    {
        for (int i = 0; i < calls_ || (calls_ < 0 && !Terminated()); ++i) {
            Synchronize([this] {
                if (!InMainThread())
                    ++log_.callsOffMainThread;
                ++log_.calls;
            });
        }
    }
    void Finish() override
    {
        log_.finishedOnMainThread = InMainThread();
        if (dialog_)
            dialog_->close();
    }

private:
    Log& log_;
    int calls_;
    toolkit::Form* dialog_;
};

class ThrowingWorker : public Thread {
public:
    explicit ThrowingWorker(Log& log) : log_(log) {}
    ~ThrowingWorker() override { log_.destroyed = true; }

protected:
    void Execute() override
    {
        try {
            Synchronize([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error&) {
            log_.errorCameBack = true;
        }
        throw std::logic_error("the body fails");
    }
    void Finish() override { log_.finishedOnMainThread = InMainThread(); }

private:
    Log& log_;
};

}  // namespace

TEST(Thread, ThousandsOfCallsDuringAModalShowAndTheEndStepClosesIt)
{
    Log log;
    toolkit::Form dialog;
    bool startedWhileShown = false;
    QTimer::singleShot(0, [&] {
        startedWhileShown = dialog.isVisible();
        (new CountingWorker(log, 5000, &dialog))->Start();
    });
    dialog.ShowModal();
    EXPECT_TRUE(startedWhileShown);
    EXPECT_EQ(5000, log.calls);
    EXPECT_EQ(0, log.callsOffMainThread);
    EXPECT_TRUE(log.finishedOnMainThread);
    EXPECT_FALSE(dialog.isVisible());
    Thread::WaitForAll();
    EXPECT_TRUE(log.destroyed);
    EXPECT_EQ(0, Thread::LiveCount());
}

TEST(Thread, ExitWhileAWorkerWaitsInASynchronousCallEndsCleanly)
{
    // The user-interface thread is not in an event loop here, as at program exit: the worker's
    // call can only be served by WaitForAll.
    Log log;
    auto* worker = new CountingWorker(log, -1);
    worker->Start();
    QThread::msleep(50);
    EXPECT_EQ(0, log.calls) << "the first call waits for the user-interface thread";
    worker->Terminate();
    Thread::WaitForAll();
    EXPECT_GE(log.calls, 1);
    EXPECT_TRUE(log.destroyed);
    EXPECT_TRUE(log.finishedOnMainThread);
    EXPECT_EQ(0, Thread::LiveCount());
}

TEST(Thread, ErrorsComeBackToTheWorkerAndTheEndStepStillRuns)
{
    Log log;
    (new ThrowingWorker(log))->Start();
    Thread::WaitForAll();
    EXPECT_TRUE(log.errorCameBack);
    EXPECT_TRUE(log.finishedOnMainThread);
    EXPECT_TRUE(log.destroyed);
}

TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnce)
{
    int ran = 0;
    Thread::Synchronize([&] { ++ran; });
    EXPECT_EQ(1, ran);
}

TEST(Thread, TheEventLoopReapsFinishedWorkers)
{
    Log log;
    (new CountingWorker(log, 3))->Start();
    for (int i = 0; i < 1000 && !log.destroyed; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    EXPECT_TRUE(log.destroyed);
    EXPECT_EQ(3, log.calls);
    EXPECT_EQ(0, Thread::LiveCount());
}
