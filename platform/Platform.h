// The operating-system services the program uses, one header for every system.
// Everything outside platform/ reaches files, processes and drives only through here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// ---- File attributes, with the Windows bit values -------------------------------------------
constexpr uint32_t faReadOnly = 0x0001;
constexpr uint32_t faHidden = 0x0002;
constexpr uint32_t faSysFile = 0x0004;
constexpr uint32_t faVolumeID = 0x0008;
constexpr uint32_t faDirectory = 0x0010;
constexpr uint32_t faArchive = 0x0020;
constexpr uint32_t faNormal = 0x0080;
constexpr uint32_t faTemporary = 0x0100;
constexpr uint32_t faSymLink = 0x0400;  // a reparse point: never entered as a directory
constexpr uint32_t faCompressed = 0x0800;
constexpr uint32_t faOffline = 0x1000;
constexpr uint32_t faNotContentIndexed = 0x2000;
constexpr uint32_t faEncrypted = 0x4000;
constexpr uint32_t faAnyFile = faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;
constexpr uint32_t faInvalid = 0xFFFFFFFFu;

// The attribute bits of a file or directory; faInvalid when it cannot be read.
uint32_t GetFileAttributes(const std::string& path);
// Gives a file these attribute bits (faNormal alone clears them all). False on failure.
bool SetFileAttributes(const std::string& path, uint32_t attributes);

// ---- Listing a directory by pattern ---------------------------------------------------------
// The filter rule of a listing: an entry marked hidden, system, volume or directory is admitted
// only when the caller asked for that bit; every other entry is admitted.
bool AdmittedByFilter(uint32_t entryAttributes, uint32_t wanted);
// Wildcard match of a file name against a mask (* and ?), ignoring ASCII case; "*.*" and "*"
// match every name.
bool MatchesMask(const std::string& name, const std::string& mask);
// The order in which folders list their names on the designed system: ASCII letters folded to
// one case, then byte by byte (so "fig10" before "fig2"); names equal so far by their raw bytes.
bool NameOrderLess(const std::string& a, const std::string& b);

class FindEntry;

// One listing of the entries of a directory whose names match a mask, in the order the file
// system keeps them. "." and ".." are never yielded. A symbolic link to a directory carries
// faDirectory | faSymLink and must not be entered; a link to a file is a file.
class FileFind {
public:
    // pattern: directory + delimiter + mask. wanted: the attribute bits asked for (filter rule).
    // directoriesOnly: a hint that the caller wants nothing but directories.
    FileFind(const std::string& pattern, uint32_t wanted, bool directoriesOnly = false);
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    bool IsOpen() const;
    // The next admitted entry, or nullptr at the end. The entry stays valid until the next call.
    const FindEntry* Next();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// An entry of a listing. Attributes and size are read from the file system on first use.
class FindEntry {
public:
    const std::string& Name() const { return name_; }
    bool IsDirectory() const;       // a real directory or a link to one
    bool IsSymLink() const;
    uint32_t Attributes() const;
    int64_t Size() const;
    uint64_t Volume() const;        // the file system the entry lives on
    bool IsExecutableFile() const;  // a regular file (or a link to one) the system would run

private:
    friend class FileFind;
    friend struct FileFind::Impl;
    const FileFind::Impl* owner_ = nullptr;
    std::string name_;
    mutable int typeHint_ = 0;
    mutable bool statted_ = false;
    mutable bool attributesRead_ = false;
    mutable uint32_t attributes_ = 0;
    mutable int64_t size_ = 0;
    mutable uint64_t volume_ = 0;
    mutable uint32_t mode_ = 0;
    mutable bool statFailed_ = false;
    void EnsureStat() const;
};

// ---- Paths and files ------------------------------------------------------------------------
extern const char PathDelim;             // the separator of path components
bool IsPathDelimiter(char c);            // also the drive separator where the system has one

std::string ExtractFileName(const std::string& path);   // behind the last delimiter
std::string ExtractFilePath(const std::string& path);   // up to and including the last delimiter
// The directory part without its trailing delimiter, except for a root, which keeps it.
std::string ExtractFileDir(const std::string& path);
// Replaces everything from the last "." behind the last delimiter by ext; appends ext otherwise.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// A directory text without its trailing delimiter; a root keeps it.
std::string ExcludeTrailingPathDelimiter(const std::string& path);

std::string ShortPathName(const std::string& path);     // empty when the path does not exist
std::string FullPathName(const std::string& path);      // absolute against the current directory
std::string CurrentDirectory();
int64_t FileSize(const std::string& path);              // -1 when nothing matches
bool FileExists(const std::string& path);               // a file, not a directory
bool IsRegularFile(const std::string& path);            // a plain file: no directory, pipe or device
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);               // anything, a dangling link included
bool DeleteFile(const std::string& path);
// Creates an empty file under a name no other file holds; false when the name is taken.
bool CreateFileExclusive(const std::string& path);
// Renames from over to in one step: to is always either the old or the new file.
bool RenameReplacing(const std::string& from, const std::string& to);
std::string ExecutablePath();                           // the running program file
// The form of a path under which two paths name the same file: the path itself where names are
// case-sensitive, folded to one letter case where the system ignores case.
std::string FileIdentityKey(const std::string& path);

// ---- Drives ---------------------------------------------------------------------------------
enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };
// Roots of the machine's drives in order (on Linux: mount points of real file systems).
std::vector<std::string> Drives();
// Of those, the ones on local fixed disks.
std::vector<std::string> FixedDrives();
DriveType GetDriveType(const std::string& root);
// The drive a path lies on (its root), or empty.
std::string DriveOf(const std::string& path);
// The file system a path lives on, as FindEntry::Volume names it; 0 when it cannot be read.
uint64_t VolumeOf(const std::string& path);
// Whether a folder is where one of the system's own pseudo file systems is mounted (process and
// device tables and the like, which the drive list leaves out too).
bool IsPseudoFileSystem(const std::string& dir);

// ---- Processes ------------------------------------------------------------------------------
// Splits a command line into words as a POSIX shell does (blanks, single and double quotes,
// backslash), without any expansion.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Quotes one word so that SplitCommandLine gives it back unchanged; plain words stay as they are.
std::string QuoteArgument(const std::string& word);
// Starts a command line without a shell, input from the null device, output discarded, the child
// ended when this program dies; waits for it and returns its exit code, -1 when it cannot start.
// With a time limit (milliseconds, -1 for none), a program still running then is ended and
// reported as killed (128 + 9), not as a failure to start.
int RunProcess(const std::string& commandLine, int timeLimitMs = -1);

}  // namespace platform
