// SPDX-License-Identifier: GPL-3.0-or-later
// At most a number of Ghostscripts at a time: each holds a place while it runs, and one more waits
// for a place to come free. Callable from several threads at once.
#pragma once

#include <condition_variable>
#include <mutex>

class GsPlaces {
public:
    // count places; none or fewer: as many as ask.
    explicit GsPlaces(int count) : free_(count > 0 ? count : -1) {}
    GsPlaces(const GsPlaces&) = delete;
    GsPlaces& operator=(const GsPlaces&) = delete;

    // Waits for a place and holds it while it lives.
    class Place {
    public:
        explicit Place(GsPlaces& places) : places_(places)
        {
            std::unique_lock<std::mutex> lock(places_.mutex_);
            places_.freed_.wait(lock, [this] { return places_.free_ != 0; });
            limited_ = places_.free_ > 0;
            if (limited_)
                --places_.free_;
        }
        ~Place()
        {
            if (!limited_)
                return;
            {
                std::lock_guard<std::mutex> lock(places_.mutex_);
                ++places_.free_;
            }
            places_.freed_.notify_one();
        }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        GsPlaces& places_;
        bool limited_ = false;
    };

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;   // negative: no limit
};
