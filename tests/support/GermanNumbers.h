// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's locale of a German user for the life of the object, as the program takes it on
// at its start: numbers with a decimal comma ("80,4"), the system's texts in German.
#pragma once

#include <clocale>
#include <string>

namespace testutil {

class GermanNumbers {
public:
    GermanNumbers()
    {
        const char* const now = std::setlocale(LC_ALL, nullptr);
        saved_ = now ? now : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"}) {
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(","))
                return;
        }
        std::setlocale(LC_ALL, saved_.c_str());
        saved_.clear();
    }
    ~GermanNumbers()
    {
        if (!saved_.empty())
            std::setlocale(LC_ALL, saved_.c_str());
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    // Whether the machine has such a locale (./scripts/test.sh makes one where it can).
    bool Active() const { return !saved_.empty(); }

private:
    std::string saved_;
};

}  // namespace testutil
