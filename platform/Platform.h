// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services the program uses, one header for every system.
// Everything outside platform/ reaches files, processes and drives only through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
// True when the file must not be overwritten: it is read-only, or marked so by the system's
// other means (a read-only mark a Windows tool stored, where attributes are emulated).
bool IsWriteProtected(const std::string& path);

// ---- Listing a directory by pattern ---------------------------------------------------------
// The filter rule of a listing: an entry marked hidden, system, volume or directory is admitted
// only when the caller asked for that bit; every other entry is admitted.
bool AdmittedByFilter(uint32_t entryAttributes, uint32_t wanted);
// The bits that keep an entry out of a listing that asked for wanted.
uint32_t ExcludedByFilter(uint32_t wanted);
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

// The ASCII letters A to Z made small, every other byte kept: how names, keys and keywords are
// compared wherever letter case does not count.
char LowerAscii(char c);
std::string LowerAscii(std::string text);

std::string ExtractFileName(const std::string& path);   // behind the last delimiter
std::string ExtractFilePath(const std::string& path);   // up to and including the last delimiter
// The directory part without its trailing delimiter, except for a root, which keeps it.
std::string ExtractFileDir(const std::string& path);
// Replaces everything from the last "." behind the last delimiter by ext; appends ext otherwise.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// A directory text without its trailing delimiter. A root that would be nothing without it keeps
// it (/ or \); a drive's root gives its drive (C:\ becomes C:).
std::string ExcludeTrailingPathDelimiter(const std::string& path);

std::string ShortPathName(const std::string& path);     // empty when the path does not exist
// The path with each short (8.3) name in it made the long name it stands for, where the system
// has short names and the file exists; otherwise the path as it is.
std::string LongPathName(const std::string& path);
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
// When the file or folder at path was last written, in nanoseconds since 1970 (links followed);
// -1 when there is none.
int64_t ModificationTime(const std::string& path);
// The form of a path under which two paths name the same file: the path itself where names are
// case-sensitive, folded to one letter case where the system ignores case.
std::string FileIdentityKey(const std::string& path);

// ---- Files held open ------------------------------------------------------------------------
// What makes a file itself, whatever names lead to it.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool valid = false;
    bool operator==(const FileIdentity& other) const
    {
        return valid && other.valid && volume == other.volume && index == other.index;
    }
};

// How a name stands in its folder, looked at without following a final link.
enum class EntryKind { None, RegularFile, Directory, Link, Other };
EntryKind KindOf(const std::string& path);
// The identity of the file a path leads to (following links); invalid when there is none.
FileIdentity IdentityOf(const std::string& path);
// The identity of the entry itself (a final link is not followed).
FileIdentity IdentityOfEntry(const std::string& path);

// An open file, closed when the object goes. Files are never inherited by started programs.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Up to count bytes from the current position; 0 at the end, -1 on an error.
    int64_t Read(void* into, size_t count);
    // count bytes from the current position, fewer only where the file ends; -1 on an error.
    int64_t ReadFull(void* into, size_t count);
    // Every byte or false.
    bool Write(const void* bytes, size_t count);
    bool Seek(int64_t offset);
    int64_t Size() const;                 // -1 when it cannot be read
    FileIdentity Identity() const;
    // Gives the open file these attribute bits, as SetFileAttributes does by name. name: the
    // file's name in its folder, now or once linked in (some systems read an attribute from it).
    bool SetAttributes(uint32_t attributes, const std::string& name);
    // Gives the open file the permission bits and stored attributes of the file at other; what
    // cannot be copied is passed over. True also when there is no such file.
    bool TakeAccessOf(const std::string& other);
    bool Flush();                         // everything written is on the disk
    bool Close();                         // false when the system reported an error

    static constexpr intptr_t kNoHandle = -1;
    explicit File(intptr_t handle) : handle_(handle) {}
    intptr_t Handle() const { return handle_; }

private:
    intptr_t handle_ = kNoHandle;
};

// Opens an existing file for reading only if it is a regular file (links followed). A pipe or a
// device is refused without waiting on it and never becomes the program's terminal.
File OpenRegularFile(const std::string& path);
// Creates a new file for writing under a name nobody holds, never through a link.
File CreateNewFile(const std::string& path);
// A file without a name in folder dir, for writing; it gets one by LinkNewFile. Not open where
// the file system has no such files.
File CreateUnnamedFile(const std::string& dir);
// Gives a file from CreateUnnamedFile the name path, which must be free.
bool LinkNewFile(File& file, const std::string& path);
// Copies the whole of from (from its start) to the end of to.
bool CopyFileContents(File& from, File& to);
// Deletes path only when it is this very file; never follows a link.
bool DeleteFileIfSame(const std::string& path, const FileIdentity& identity);
// The system's text for the last failed call of this thread's ("No space left on device"), read
// right after the call that failed.
std::string LastErrorText();
// The system's text for a file that may not be written ("Permission denied").
std::string AccessDeniedText();
// A random text of count letters and digits, for names nobody can guess.
std::string RandomName(size_t count);

// ---- Private working folders ----------------------------------------------------------------
// A folder under the system's temporary folder that only this user may enter, with a unique name
// starting with prefix. It is held locked while the object lives and removed with everything in
// it when the object goes.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool IsOpen() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }   // without a trailing delimiter
    // Removes everything in the folder but the entries named in keep (names in the folder,
    // without a path): what a started program left there goes before the next one works.
    void RemoveAllBut(const std::vector<std::string>& keep) const;
    // Removes the entry name (a file, or a folder with everything in it) from the folder.
    void RemoveEntry(const std::string& name) const;

private:
    std::string outer_;   // holds the lock and Path(); nothing started in Path() reaches the lock
    std::string path_;
    File lock_;
};
// Removes the folders with prefix that a killed program left: only this user's, and only those
// no running program holds locked.
void RemoveAbandonedWorkFolders(const std::string& prefix);
// The system's folder for temporary files, without a trailing delimiter, named so that
// Ghostscript can take it (printable ASCII without blanks or quotes; a short form where needed).
std::string TempDirectory();

// ---- Small files read whole -----------------------------------------------------------------
enum class ReadOutcome { Read, CannotOpen, NotRegular, TooLarge, Failed };
// Reads the whole of a regular file of at most maxBytes into bytes. The file is opened without
// waiting (a pipe without a writer would block), without becoming a controlling terminal and
// closed on exec, and what was opened is checked, so that a pipe, a device or anything put in
// its place meanwhile is never read. CannotOpen: missing or no access. error: the system's text
// of a failed read.
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error);

// ---- Files saved in place --------------------------------------------------------------------
enum class SaveTarget { Plain, ThroughLink, Refused };
// Where a file saved under path belongs. A path that is no symbolic link is the place itself.
// A link is followed only when no other user could have planted it: every link on the way
// belongs to the owner of the file it ends at and lies in a folder that only its owner can
// write to. A link that leads nowhere (or round in a loop) is refused too.
SaveTarget ResolveSaveTarget(const std::string& path, std::string& target);
// True when no other user controls the way to path or what it leads to, so that a file there
// may be read and written as this user's own: every folder, link and file on the way, from the
// root on, belongs to this user or to the system (root); each link passes the save's rule for
// links; and a folder that others may write to holds it only under the sticky bit, which keeps
// them from swapping an entry that is not theirs. A missing part (made by this user later)
// counts as this user's.
bool UnderOwnControl(const std::string& path);

// ---- The user's own folders ------------------------------------------------------------------
// The folder in which this user's programs keep their configuration, each in a folder of its own,
// without a trailing delimiter (a root keeps it); empty where the system has none and a program
// keeps its configuration beside itself.
std::string UserConfigFolder();
// True when dir lies in a folder the system keeps for installed programs, shared by every user,
// where no user's configuration belongs (Program Files on Windows). POSIX systems have no such
// folder of their own: there an install's folders are those it was built for.
bool IsInSystemProgramsFolder(const std::string& dir);
// True when this user may add and replace files in the folder dir. A read-only file system says
// no to every user.
bool CanWriteInFolder(const std::string& dir);
// Makes the folder path, whose parent must exist, so that only this user may enter it. True when
// path is a folder afterwards, made now or before (its access is then left as it is).
bool MakePrivateFolder(const std::string& path);

// ---- Drives ---------------------------------------------------------------------------------
enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };
// Roots of the machine's drives in order (on Linux: mount points of real file systems).
std::vector<std::string> Drives();
// Of those, the ones on local fixed disks.
std::vector<std::string> FixedDrives();
DriveType GetDriveType(const std::string& root);
// How a list of drives names the drive at root: where drives have letters, its letter alone in
// lower case (c for C:\); elsewhere its root.
std::string DriveCaption(const std::string& root);
// The drive a path lies on (its root), or empty.
std::string DriveOf(const std::string& path);
// The file system a path lives on, as FindEntry::Volume names it; 0 when it cannot be read.
uint64_t VolumeOf(const std::string& path);
// Whether a folder is where one of the system's own pseudo file systems is mounted (process and
// device tables and the like, which the drive list leaves out too).
bool IsPseudoFileSystem(const std::string& dir);

// ---- Processes ------------------------------------------------------------------------------
// Splits a command line into words by the system's rules for command lines (on POSIX: as a shell
// splits words: blanks, single and double quotes, backslash; on Windows: as the C runtime splits
// them: blanks, double quotes, backslashes before a quote), without any expansion.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Quotes one word so that SplitCommandLine gives it back unchanged; plain words stay as they are.
std::string QuoteArgument(const std::string& word);
// True when the system hands text to a started program exactly as it stands, as an argument or
// in the environment: no NUL byte, at which the system ends the argument (on Windows the whole
// command line), and on Windows nothing that is no UTF-8, which would arrive replaced.
bool IsPassableArgument(const std::string& text);
// This program's own command line as UTF-8 words, its name first: main's arguments where the
// system hands them over so, the system's own command line where main's would be in a narrower
// code page.
std::vector<std::string> CommandLineWords(int argc, char** argv);
// The paths a file or folder given on this program's command line stands for. Where the shell
// expands wildcards before the program starts (POSIX), the word itself. On Windows, where each
// program expands its own, a * or ? in the word's last part makes it the entries that match it
// there (files and folders, not hidden or system ones), in name order, each with the word's folder
// part as typed; a word that matches nothing stays as it is.
std::vector<std::string> ExpandFileArgument(const std::string& word);

// What a program is started with.
struct LaunchOptions {
    // The program (a path, or a bare name looked up in the search path), then its arguments.
    std::vector<std::string> arguments;
    // Variables set in the child's environment (name, value), and names taken out of it.
    std::vector<std::pair<std::string, std::string>> setEnvironment;
    std::vector<std::string> unsetEnvironment;
    // Pipes to the child's standard input and from its standard output; otherwise both are the
    // null device, as standard error always is.
    bool pipeInput = false;
    bool pipeOutput = false;
    // The most memory the child may take, in bytes (its address space on POSIX, its committed
    // memory on Windows); a child that asks for more gets none. 0: no limit.
    uint64_t memoryLimitBytes = 0;
};

// How many processors this program may run on at once (at least 1).
int ProcessorCount();

// A started program. It gets no window and no console to see (on Windows a console of its own that
// stays hidden), inherits no file of this program, and ends when this program dies, with whatever
// it started where the system can tell (a job object on Windows). A child still running when the
// object goes is ended.
class Process {
public:
    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the program cannot be started, and without starting anything when the system
    // could not pass every argument, variable name and value as it stands (IsPassableArgument):
    // the program would run with other words than asked for.
    bool Start(const LaunchOptions& options);
    // Waits for the child's end and returns its exit code (128 + the signal that ended it, on
    // systems with signals; 0xC000013A on Windows for a child ended by End). stop is asked about
    // every 20 ms; once it says yes, or once the time limit (milliseconds, -1 for none) has
    // passed, the child is ended as End does.
    int Wait(const std::function<bool()>& stop = {}, int timeLimitMs = -1);
    // Closes the child's input, asks it to end, and kills it when it is still running after
    // graceMs. Where a child cannot be asked (a console program without a window, on Windows), it
    // is ended at once.
    void End(int graceMs = kEndGraceMs);
    bool Running();
    int ExitCode() const { return exitCode_; }

    // The pipes, when asked for at the start.
    bool WriteInput(const std::string& bytes);
    void CloseInput();
    enum class ReadStatus { Line, TimedOut, Closed };
    // The next line of the child's output, without its line break; waits at most timeoutMs
    // (-1: no limit). A longer line than kMaxLineLength comes in pieces of that length, so that a
    // child writing without a line break cannot fill this program's memory.
    ReadStatus ReadLine(std::string& line, int timeoutMs);
    // The identity of the first file the running child has loaded whose name begins with
    // namePrefix (a library, say); invalid when there is none or the system cannot tell.
    FileIdentity LoadedFile(const std::string& namePrefix);

    static constexpr int kEndGraceMs = 2000;
    static constexpr size_t kMaxLineLength = 65536;
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int exitCode_ = -1;
};

// The program file that Process::Start runs for the word: a path as it stands, a bare name looked
// up in the search path; empty when there is none.
std::string FindProgram(const std::string& word);
// The full path of the program that a bare name starts, looked up in the search path as a start
// looks it up; empty when no folder there holds it, or when name is a path.
std::string ProgramOnSearchPath(const std::string& name);

// Starts a command line without a shell, input from the null device, output discarded, the child
// ended when this program dies; waits for it and returns its exit code, -1 when it cannot start.
// With a time limit (milliseconds, -1 for none), a program still running then is ended as
// Process::End does, and counts as started.
int RunProcess(const std::vector<std::string>& arguments, int timeLimitMs = -1);

// ---- The console and the display ------------------------------------------------------------
enum class StandardStream { Output, Error };
// Whether the stream goes to a terminal (a console window) rather than a file or a pipe.
bool IsTerminal(StandardStream stream);
// The width of that terminal in characters; 0 when it is none or does not say.
int TerminalColumns(StandardStream stream);
// Standard output and error reach the console this program was started from, where the system
// gives a windowed program none (Windows): a stream that was redirected stays so.
void UseParentConsole();
// From now on an interrupt (Ctrl+C, a request to end the program) is noted for Interrupted to
// tell, so that the program can end its work properly; a second one ends the program at once.
// An interrupt the program was started to ignore stays ignored.
void CatchInterrupts();
// Whether an interrupt came since CatchInterrupts.
bool Interrupted();
// Whether windows can be shown: the environment names a display or a Qt platform (on Linux:
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); where the system shows windows itself, always.
bool DisplayNamed();

}  // namespace platform
