// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the value of a key inside a section (and optionally a subsection) of a text file.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// Raised by a lookup when the file could be opened but reading it failed, or when it is no
// regular file of at most kMaxFileSize bytes.
class CfgFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers "what is the value of this key" for a sectioned text file:
//   [section]      {subsection}      key=value
// Lines end at CR (an LF right after it belongs to the line end), or at LF in a file that holds
// no CR at all, as a file written with LF line ends does; byte 26 ends the file.
// Every lookup opens the file, reads it from its first line and closes it again. Only a regular
// file is read, and only up to a size no configuration comes near: a pipe, a device or a huge
// file would block the lookup, never end it, or cost time and memory without limit.
class TCfgFile {
public:
    explicit TCfgFile(std::string fileName);
    ~TCfgFile();
    TCfgFile(const TCfgFile&) = delete;
    TCfgFile& operator=(const TCfgFile&) = delete;

    // The value of key, or def when there is none. An empty subsection asks for none. Names
    // match without regard to ASCII case; the value keeps its case. Throws CfgFileError after
    // closing the file when reading fails.
    std::string ReadValue(const std::string& section, const std::string& subsection,
                          const std::string& key, const std::string& def);

    // ReadValue for a value that is handed to a program (a path, a command line): def, with
    // refused set, when the value holds what the system cannot pass on as it stands (a NUL byte,
    // at which the program would see it cut), so that such a value is reported, never taken.
    std::string ReadArgumentValue(const std::string& section, const std::string& subsection,
                                  const std::string& key, const std::string& def, bool& refused);

    static constexpr size_t kMaxFileSize = 1 << 20;

    const std::string& FileName() const { return fileName_; }

    // A line may be of any length within the file.
    class EpsInput;

private:
    bool OpenInput();
    void CloseInput();
    // The next line without its line end; atEnd tells whether nothing is left after it.
    std::string NextLine(bool& atEnd);
    bool FindSection(const std::string& name);
    bool FindSubsection(const std::string& name);
    bool FindKey(const std::string& name, std::string& value);

    std::string fileName_;
    std::unique_ptr<EpsInput> Input;
};

// ASCII A-Z folded to a-z; every other byte unchanged.
std::string LowerCaseAscii(std::string text);
// Leading and trailing spaces (32 only) removed.
std::string TrimSpaces(const std::string& text);
// Splits a key line at its first "=": the key trimmed and lower-cased, the value trimmed.
// False for a line without "=", which is no key line.
bool SplitLine(const std::string& line, std::string& key, std::string& value);
