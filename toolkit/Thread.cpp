// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace toolkit {

namespace {

struct Call {
    const std::function<void()>* fn;
    bool done = false;
    std::exception_ptr error;
};

// The hand-over between the workers and the user-interface thread. Calls are queued here and
// drained on the user-interface thread, either from its event loop or from ServeUntil.
struct Hub {
    std::mutex mutex;
    std::condition_variable changed;   // a call queued, a worker ended
    std::condition_variable answered;  // a call has run
    std::deque<Call*> calls;
    std::vector<Thread*> ended;
    int live = 0;
};

Hub& TheHub()
{
    static Hub hub;
    return hub;
}

void Reap(std::unique_lock<std::mutex>& lock, std::vector<Thread*>& ended);

void Drain()
{
    Hub& hub = TheHub();
    std::unique_lock lock(hub.mutex);
    while (!hub.calls.empty()) {
        Call* call = hub.calls.front();
        hub.calls.pop_front();
        lock.unlock();
        try {
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        lock.lock();
        call->done = true;
        hub.answered.notify_all();
    }
    if (!hub.ended.empty()) {
        std::vector<Thread*> ended;
        ended.swap(hub.ended);
        Reap(lock, ended);
    }
}

void Reap(std::unique_lock<std::mutex>& lock, std::vector<Thread*>& ended)
{
    lock.unlock();
    for (Thread* t : ended)
        delete t;  // the destructor joins
    lock.lock();
    TheHub().live -= static_cast<int>(ended.size());
    TheHub().changed.notify_all();
}

void PostDrain()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { Drain(); }, Qt::QueuedConnection);
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    if (thread_.joinable())
        thread_.join();
}

bool Thread::InMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Thread::Start()
{
    {
        std::lock_guard lock(TheHub().mutex);
        ++TheHub().live;
    }
    thread_ = std::thread([this] { Run(); });
}

void Thread::Run()
{
    try {
        Execute();
    } catch (...) {
        // An error outside the body's own handling ends the body; the end step still runs.
    }
    try {
        Synchronize([this] { Finish(); });
    } catch (...) {
    }
    Hub& hub = TheHub();
    {
        std::lock_guard lock(hub.mutex);
        hub.ended.push_back(this);
        hub.changed.notify_all();
    }
    PostDrain();
}

void Thread::Synchronize(const std::function<void()>& fn)
{
    if (InMainThread()) {
        fn();
        return;
    }
    Hub& hub = TheHub();
    Call call{&fn, false, nullptr};
    {
        std::lock_guard lock(hub.mutex);
        hub.calls.push_back(&call);
        hub.changed.notify_all();
    }
    PostDrain();
    std::unique_lock lock(hub.mutex);
    hub.answered.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

void Thread::ServeUntil(const std::function<bool()>& done)
{
    Hub& hub = TheHub();
    for (;;) {
        Drain();
        if (done())
            return;
        std::unique_lock lock(hub.mutex);
        // With no worker left, nothing could ever make done say yes.
        if (hub.live == 0 && hub.calls.empty() && hub.ended.empty())
            return;
        hub.changed.wait(lock, [&] { return !hub.calls.empty() || !hub.ended.empty() || hub.live == 0; });
    }
}

void Thread::WaitForAll()
{
    ServeUntil([] { return LiveCount() == 0; });
}

int Thread::LiveCount()
{
    std::lock_guard lock(TheHub().mutex);
    return TheHub().live;
}

}  // namespace toolkit
