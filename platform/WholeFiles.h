// SPDX-License-Identifier: GPL-3.0-or-later
// Small files read whole, never a pipe or a device.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class ReadOutcome { Read, CannotOpen, NotRegular, TooLarge, Failed };
// Reads the whole of a regular file of at most maxBytes into bytes. The file is opened without
// waiting (a pipe without a writer would block), without becoming a controlling terminal and
// closed on exec, and what was opened is checked, so that a pipe, a device or anything put in
// its place meanwhile is never read. CannotOpen: missing or no access. error: the system's text
// of a failed read.
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);

}  // namespace platform
