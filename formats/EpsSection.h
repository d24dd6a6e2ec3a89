// SPDX-License-Identifier: GPL-3.0-or-later
// Where an EPS file holds its PostScript program: all of the file, or the section that a DOS EPS
// header or a MacBinary header points to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace epssection {

// The part of the file that holds the PostScript program.
struct Section {
    int64_t offset = 0;
    int64_t length = 0;
};

// How much of the file's start Locate looks at.
constexpr size_t kHeadSize = 128;

// The section of a file of fileSize bytes that starts with the got bytes at head (at most
// kHeadSize). False when its header points beyond the file's end: there is no program to read.
bool Locate(const unsigned char* head, size_t got, uint64_t fileSize, Section& section);
// Whether a file that starts with the got bytes at head (at most kHeadSize) is a PostScript
// program or an EPS: it starts with "%!", with a DOS EPS header or with a MacBinary header of one.
bool HoldsPostScript(const unsigned char* head, size_t got);

}  // namespace epssection
