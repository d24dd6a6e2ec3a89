// SPDX-License-Identifier: GPL-3.0-or-later
// One value of a PDF's object syntax, read as far as a check of the file's pages needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PdfValue {
    enum class Kind { Null, Boolean, Number, Name, String, Array, Dictionary, Reference, Keyword };

    Kind kind = Kind::Null;
    double number = 0;                                        // a number; a reference's object number
    std::string text;                                         // a name without its slash, a keyword
    std::vector<PdfValue> items;      // an array's values, a dictionary's values
    std::vector<std::string> keys;     // a dictionary's keys, one for each of its values

    // The value of a dictionary's key; nullptr when there is none.
    const PdfValue* Find(const std::string& key) const;
    bool IsName(const std::string& name) const { return kind == Kind::Name && text == name; }
};

// Reads the value that starts at or after pos in text and moves pos behind it. False when the
// text holds no complete value there.
bool ParsePdfValue(const std::string& text, size_t& pos, PdfValue& value);
