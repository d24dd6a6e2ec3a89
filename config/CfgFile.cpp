// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CfgFile.h"

#include "platform/CommandLine.h"
#include "platform/Names.h"
#include "platform/WholeFiles.h"

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kEndOfFile = 26;   // the old text-file end mark

}  // namespace

// The bytes of the file, read whole when it was opened, or the reason it cannot be read, which
// the first read raises.
class TCfgFile::EpsInput {
public:
    EpsInput(std::string bytes, std::string failure)
        : bytes_(std::move(bytes))
        , failure_(std::move(failure))
    {
        const size_t mark = bytes_.find(kEndOfFile);
        if (mark != std::string::npos)
            bytes_.resize(mark);   // nothing after the end mark is ever read
        // A file whose lines end in a line feed alone, as most editors write them, holds no CR at all.
        lineFeedEnds_ = bytes_.find(kCR) == std::string::npos;
    }

    // Whether a line feed alone ends a line: in a file without any CR.
    bool LineFeedEnds() const { return lineFeedEnds_; }

    // The next byte without taking it; -1 at the end of the file or at its end mark.
    int Peek()
    {
        if (!failure_.empty())
            throw CfgFileError(failure_);
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
    }

    int Get()
    {
        const int c = Peek();
        if (c >= 0)
            ++pos_;
        return c;
    }

private:
    std::string bytes_;
    std::string failure_;
    size_t pos_ = 0;
    bool lineFeedEnds_ = false;
};

std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool SplitLine(const std::string& line, std::string& key, std::string& value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = platform::LowerAscii(TrimSpaces(line.substr(0, eq)));
    value = TrimSpaces(line.substr(eq + 1));
    return true;
}

TCfgFile::TCfgFile(std::string fileName)
    : fileName_(std::move(fileName))
{
}

TCfgFile::~TCfgFile() = default;

bool TCfgFile::OpenInput()
{
    std::string bytes;
    std::string error;
    switch (platform::ReadRegularFile(fileName_, kMaxFileSize, bytes, error)) {
    case platform::ReadOutcome::CannotOpen: return false;
    case platform::ReadOutcome::Read: break;
    case platform::ReadOutcome::NotRegular: error = "not a regular file"; break;
    case platform::ReadOutcome::TooLarge: error = "larger than a configuration can be"; break;
    case platform::ReadOutcome::Failed: error = "cannot read the file: " + error; break;
    }
    Input = std::make_unique<EpsInput>(std::move(bytes), std::move(error));
    return true;
}

void TCfgFile::CloseInput()
{
    Input.reset();
}

std::string TCfgFile::NextLine(bool& atEnd)
{
    std::string line;
    for (int c = Input->Get(); c >= 0; c = Input->Get()) {
        if (c == kLF && Input->LineFeedEnds())
            break;
        if (c == kCR) {
            if (Input->Peek() == kLF)
                Input->Get();
            break;
        }
        line += static_cast<char>(c);
    }
    atEnd = Input->Peek() < 0;
    return line;
}

std::string TCfgFile::ReadValue(const std::string& section, const std::string& subsection,
                                const std::string& key, const std::string& def)
{
    const std::string sectionName = platform::LowerAscii(section);
    const std::string subsectionName = platform::LowerAscii(subsection);
    const std::string keyName = platform::LowerAscii(key);
    std::string result = def;
    if (!OpenInput())
        return result;
    // The file is closed on every way out, a read error included.
    struct Closer {
        TCfgFile* self;
        ~Closer() { self->CloseInput(); }
    } closer{this};
    if (sectionName.empty() || keyName.empty())
        return result;
    std::string value;
    if (FindSection(sectionName) && FindSubsection(subsectionName) && FindKey(keyName, value))
        result = value;
    return result;
}

std::string TCfgFile::ReadArgumentValue(const std::string& section, const std::string& subsection,
                                        const std::string& key, const std::string& def, bool& refused)
{
    std::string value = ReadValue(section, subsection, key, def);
    refused = !platform::IsPassableArgument(value);
    return refused ? def : value;
}

bool TCfgFile::FindSection(const std::string& name)
{
    const std::string target = "[" + name + "]";
    bool atEnd = false;
    while (!atEnd) {
        if (TrimSpaces(platform::LowerAscii(NextLine(atEnd))) == target)
            return true;
    }
    return false;
}

bool TCfgFile::FindSubsection(const std::string& name)
{
    if (name.empty())
        return true;
    const std::string target = "{" + name + "}";
    bool atEnd = false;
    for (;;) {
        const std::string line = NextLine(atEnd);
        if (atEnd)
            return false;
        if (line.empty())
            continue;
        if (line[0] == '[')
            return false;
        if (TrimSpaces(platform::LowerAscii(line)) == target)
            return true;
    }
}

bool TCfgFile::FindKey(const std::string& name, std::string& value)
{
    if (name.empty())
        return false;
    bool atEnd = false;
    for (;;) {
        const std::string line = NextLine(atEnd);
        if (!line.empty()) {
            if (line[0] == '[' || line[0] == '{')
                return false;
            std::string key;
            std::string found;
            if (SplitLine(line, key, found) && key == name) {
                value = found;
                return true;
            }
        }
        if (atEnd)
            return false;
    }
}
