// SPDX-License-Identifier: GPL-3.0-or-later
// The worker-thread class: created suspended, frees itself when done, answers a stop request,
// and reaches the user-interface thread only through blocking synchronous calls.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace toolkit {

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body. After the body the end step runs through Synchronize; then the
    // user-interface thread joins the thread and deletes the object.
    void Start();
    void Terminate() { terminated_ = true; }   // the stop request
    bool Terminated() const { return terminated_; }

    // Runs fn on the user-interface thread and blocks until it has run; runs it directly when
    // called there. An exception thrown by fn comes back to the caller.
    static void Synchronize(const std::function<void()>& fn);

    // User-interface thread: serves the workers' synchronous calls, and deletes the workers that
    // ended, until done says yes. done is asked at the start and after every call served.
    static void ServeUntil(const std::function<bool()>& done);
    // Serves until every worker has ended and been deleted. Used when the program ends.
    static void WaitForAll();
    // Number of workers started and not yet deleted.
    static int LiveCount();
    static bool InMainThread();

protected:
    virtual void Execute() = 0;   // the body, on the worker thread
    virtual void Finish() {}      // the end step, on the user-interface thread

private:
    void Run();
    std::thread thread_;
    std::atomic<bool> terminated_{false};
};

}  // namespace toolkit
