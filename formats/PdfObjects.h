// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF's objects, found through the cross-reference table that its last startxref points to:
// read as far as a check of its pages needs, and refused rather than guessed where unusual.
#pragma once

#include "formats/PdfValue.h"
#include "platform/OpenFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class PdfObjects {
public:
    explicit PdfObjects(platform::File& pdf) : pdf_(pdf) {}

    // Reads the cross-reference table and the trailer. False when there is none to read: a file
    // cut short, or one whose table is a compressed stream.
    bool Open();
    const PdfValue& Trailer() const { return trailer_; }
    // The object that value refers to, or value itself when it is no reference.
    bool Resolve(const PdfValue& value, PdfValue& out);

private:
    struct Subsection {
        int64_t first, count, entries;
    };

    bool Read(int64_t offset, int64_t count, std::string& bytes);
    bool ReadTable(int64_t offset);
    bool OffsetOf(int64_t number, int64_t& offset);

    platform::File& pdf_;
    int64_t size_ = -1;
    std::vector<Subsection> table_;
    PdfValue trailer_;
};
