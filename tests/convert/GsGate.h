// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in Ghostscript for tests that act while a conversion runs: a program that marks that it
// was started, waits until the test opens the gate, then runs the real Ghostscript. A start-up
// probe (no display device, no file) goes straight through.
#pragma once

#include "platform/Files.h"
#include "tests/support/TempDir.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace testutil {

class GsGate {
public:
    GsGate()
    {
        // The wait is bounded so that a broken test cannot leave it hanging.
        executable_ = dir_.WriteStandIn("gate gs", "?-dNODISPLAY run-gs\nenv TMPDIR " + (dir_ / "tmpdir") + "\ntouch " +
                                                       Started() + "\nwait-for " + (dir_ / "go") + "\nrun-gs\n");
    }
    const std::string& Executable() const { return executable_; }
    std::string Started() const { return dir_ / "started"; }
    // The temporary folder the conversion's Ghostscript was given.
    std::string TempFolder() const
    {
        const std::string text = ReadFile(dir_ / "tmpdir");
        return text.empty() ? text : text.substr(0, text.size() - 1);
    }
    void Open() const { WriteFile(dir_ / "go", ""); }
    // Runs action on the user-interface thread, from its event loop, once Ghostscript has been
    // started. Keep the timer alive while waiting.
    std::unique_ptr<QTimer> WhenStarted(std::function<void()> action) const
    {
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, [this, t, action] {
            if (platform::PathExists(Started())) {
                t->stop();
                action();
            }
        });
        t->start(5);
        return timer;
    }

private:
    TempDir dir_;
    std::string executable_;
};

}  // namespace testutil
