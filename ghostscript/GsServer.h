// SPDX-License-Identifier: GPL-3.0-or-later
// The fork helper as a server of this user's that stays initialised between runs with the same
// configuration and Ghostscript: a run of a few figures reaches it instead of starting Ghostscript
// itself, and a run that finds none starts one for the runs that follow. The server only forks the
// figures' Ghostscripts; the run still rewrites each figure in its own folder, checks its PDF and
// puts it in place, and a run it cannot serve converts as it would without it.
#pragma once

#include "ghostscript/ConversionSettings.h"
#include "ghostscript/ForkedGhostscript.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class GsServer {
public:
    // Reaches the server of the fork helper at helperPath for the settings when one serves them,
    // for a run of atOnce figures at once whose figures may each take memoryLimitBytes, once it is
    // ready when one is on its way; where none is, starts one for later runs beside the run. stop
    // is asked while it waits.
    GsServer(const ConversionSettings& settings, const std::string& helperPath, uint64_t memoryLimitBytes, int atOnce,
             const std::function<bool()>& stop);
    ~GsServer();   // sees the server it starts handed over
    GsServer(const GsServer&) = delete;
    GsServer& operator=(const GsServer&) = delete;

    // The server reached, to convert the run's figures; null when none was (or once taken).
    std::unique_ptr<ForkedGhostscript> Reached() { return std::move(reached_); }
    // The socket of the server for these settings; empty where there is none.
    const std::string& Socket() const { return socket_; }
    // What besides its words a server serves only as it has them: the variables of the
    // environment a helper started now would see that change what Ghostscript does, and the
    // current folder.
    static std::vector<std::string> Surroundings();

private:
    std::unique_ptr<platform::LineChannel> Connect(const std::function<bool()>& stop);
    void Start(const std::string& helper, std::vector<std::string> arguments);
    std::string Folder() const;   // the socket's
    bool Unserved() const;
    void MarkUnserved() const;

    std::string socket_;
    platform::File lock_;
    std::unique_ptr<ForkedGhostscript> reached_;
    std::thread starter_;
};
