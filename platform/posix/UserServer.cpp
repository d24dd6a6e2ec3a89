// SPDX-License-Identifier: GPL-3.0-or-later
// Servers of this user's on POSIX: their sockets in $XDG_RUNTIME_DIR/vellora, else in a folder
// of the user's own under the temporary folder, each folder entered by this user alone; the user a
// server runs as told by the system, never by the server; a lock that goes with the open file.
#include "platform/Names.h"
#include "platform/UserServer.h"
#include "platform/WorkFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace platform {

namespace {

// The program's folder in the runtime folder, and the name of the one it falls back to.
const char* const kProgramFolder = "vellora";
const char* const kFallbackPrefix = "vellora-run.";

// A folder of this user's that nobody else may enter, and not a link to one.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The folder at path, made when missing; one that another user owns or may enter is not taken.
bool PrivateFolderAt(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(path);
}

// The runtime folder of the XDG base directory rules, when it is what those rules ask for (an
// absolute path to a folder of this user's alone); else a folder of the user's own beside the
// private working folders.
std::string ServersFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && runtime[0] == '/' && IsPrivateFolder(ExcludeTrailingPathDelimiter(runtime))
                                   ? IncludeTrailingPathDelimiter(runtime) + kProgramFolder
                                   : TempDirectory() + "/" + kFallbackPrefix + std::to_string(geteuid());
    return PrivateFolderAt(folder) ? folder : std::string();
}

long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A connected socket's lines. Its end shuts the socket down, which wakes a reader waiting on it;
// the socket is closed with the object.
class ServerConnection : public LineChannel {
public:
    explicit ServerConnection(int fd) : fd_(fd) {}
    ~ServerConnection() override { close(fd_); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool WriteInput(const std::string& bytes) override
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // A server that has gone fails the write instead of raising SIGPIPE.
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // A last piece without its line break, which the server's end cut short, is no line.
    ReadStatus ReadLine(std::string& line, int timeoutMs, bool* whole = nullptr) override
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos && end <= kMaxLineLength) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (whole)
                    *whole = true;
                return ReadStatus::Line;
            }
            if (pending_.size() >= kMaxLineLength) {
                line = pending_.substr(0, kMaxLineLength);
                pending_.erase(0, kMaxLineLength);
                if (whole)
                    *whole = false;
                return ReadStatus::Line;
            }
            if (closed_)
                return ReadStatus::Closed;
            const int wait = timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs - MillisecondsSince(start));
            if (timeoutMs >= 0 && wait <= 0)
                return ReadStatus::TimedOut;
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return ReadStatus::TimedOut;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                closed_ = true;
                pending_.clear();
                return ReadStatus::Closed;
            }
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    void End(int) override { shutdown(fd_, SHUT_RDWR); }

private:
    const int fd_;
    std::string pending_;
    bool closed_ = false;
};

// The user the peer of a connected socket runs as, as the system saw it connect.
bool PeerIsThisUser(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == geteuid();
}

}  // namespace

std::string UserSocketPath(const std::string& name)
{
    const std::string folder = ServersFolder();
    const std::string path = folder + "/" + name;
    return !folder.empty() && path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

std::unique_ptr<LineChannel> ConnectToOwnServer(const std::string& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return nullptr;
    socketPath.copy(address.sun_path, socketPath.size());
    // Not blocking while it connects: a server that has stopped taking connections is none.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    const int flags = fcntl(fd, F_GETFL);
    if (rc != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !PeerIsThisUser(fd)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<ServerConnection>(fd);
}

// A lock of the open file (the open file description, not the process): a program started with
// the file shares it, and it goes only when every program holding the file has closed it.
File TakeLock(const std::string& path)
{
    File lock(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (lock.IsOpen() && fcntl(static_cast<int>(lock.Handle()), F_OFD_SETLK, &whole) == 0)
        return lock;
    return File();
}

}  // namespace platform
