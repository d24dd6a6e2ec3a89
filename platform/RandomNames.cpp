// SPDX-License-Identifier: GPL-3.0-or-later
// Names nobody can guess, from the system's random bytes.
#include "platform/Names.h"
#include "platform/SystemRandom.h"

namespace platform {

std::string RandomName(size_t count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name;
    while (name.size() < count) {
        unsigned char bytes[32];
        if (!FillRandomBytes(bytes, sizeof bytes))
            continue;
        for (size_t i = 0; i < sizeof bytes && name.size() < count; ++i) {
            if (bytes[i] < 252)   // 252 = 7 x 36: no letter comes up more often than another
                name += kLetters[bytes[i] % 36];
        }
    }
    return name;
}

}  // namespace platform
