// SPDX-License-Identifier: GPL-3.0-or-later
// The bounding box's numbers as the rewrite reads them: a whole text, nothing around it.
#pragma once

#include <cstdint>
#include <string>

// Strict conversion of a whole text to a signed 32-bit integer (decimal, or hexadecimal
// introduced by "$", "x", "X", "0x" or "0X"). On failure value is 0 and the result false.
bool TryParseInt(const std::string& text, int32_t& value);

// Strict conversion of a whole text to a finite real number of a fractional box comment: an
// optional sign, digits with at most one decimal point among them (at least one digit), and an
// optional exponent ("e" or "E", an optional sign, digits); read alike in every locale. On
// failure value is 0 and the result false.
bool TryParseDecimal(const std::string& text, double& value);
