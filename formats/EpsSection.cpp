// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/EpsSection.h"

#include <cstring>

namespace epssection {

namespace {

constexpr unsigned char kDosMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr size_t kDosHeaderSize = 12;   // the magic, the section's offset and its length
constexpr size_t kMacHeaderSize = kHeadSize;
constexpr char kMacEpsType[] = "EPSF";

uint32_t LittleEndian32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t BigEndian(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

bool SectionFits(uint64_t offset, uint64_t length, uint64_t fileSize, Section& section)
{
    if (offset + length > fileSize)
        return false;
    section = {static_cast<int64_t>(offset), static_cast<int64_t>(length)};
    return true;
}

// A DOS EPS carries the program as one section behind a binary header and its previews.
bool DosSection(const unsigned char* head, size_t got, uint64_t fileSize, Section& section)
{
    if (got < kDosHeaderSize)
        return false;
    return SectionFits(LittleEndian32(head + 4), LittleEndian32(head + 8), fileSize, section);
}

// A figure copied from a Mac with its Finder information: MacBinary's 128-byte header, the data
// fork (the program) and the resource fork (its preview). Only what every MacBinary version
// fixes is asked for; an EPS itself never starts with a zero byte, so none is taken for one.
bool IsMacBinaryEps(const unsigned char* head, size_t got)
{
    return got == kMacHeaderSize && head[0] == 0 && head[1] >= 1 && head[1] <= 63 && head[74] == 0 &&
           head[82] == 0 && std::memcmp(head + 65, kMacEpsType, 4) == 0;
}

// The data fork follows the header and, from MacBinary II on, a secondary header, each padded
// to 128 bytes.
bool MacBinarySection(const unsigned char* head, uint64_t fileSize, Section& section)
{
    const uint64_t secondary = BigEndian(head + 120, 2);
    const uint64_t offset = kMacHeaderSize + (secondary + kMacHeaderSize - 1) / kMacHeaderSize * kMacHeaderSize;
    return SectionFits(offset, BigEndian(head + 83, 4), fileSize, section);
}

}  // namespace

bool HoldsPostScript(const unsigned char* head, size_t got)
{
    return (got >= 2 && head[0] == '%' && head[1] == '!') || (got >= 4 && std::memcmp(head, kDosMagic, 4) == 0) ||
           IsMacBinaryEps(head, got);
}

bool Locate(const unsigned char* head, size_t got, uint64_t fileSize, Section& section)
{
    section = {0, static_cast<int64_t>(fileSize)};
    if (got >= 4 && std::memcmp(head, kDosMagic, 4) == 0)
        return DosSection(head, got, fileSize, section);
    if (IsMacBinaryEps(head, got))
        return MacBinarySection(head, fileSize, section);
    return true;
}

}  // namespace epssection
