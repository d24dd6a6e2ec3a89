// SPDX-License-Identifier: GPL-3.0-or-later
// Servers of this user's: the folder their sockets live in is entered by this user alone or not
// taken, a connection reaches only a server of this user's, and a lock is seen without being taken.
#include "platform/Files.h"
#include "platform/UserServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using testutil::TempDir;

namespace {

// Sets the variable, or takes it away (nullptr), for the life of the object.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        testutil::SetEnvironment(name_, value);
    }
    ~Variable() { testutil::SetEnvironment(name_, old_ ? old_->c_str() : nullptr); }

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string Mode(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode & 0777) : "none";
}

// A socket listening at path, in a child that runs as user (null: this user) until it is killed.
class Listener {
public:
    Listener(const std::string& path, const passwd* user)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, path.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if ((user != nullptr && (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) ||
                bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
                _exit(1);
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(1);
            for (;;) {
                const int connection = accept(fd, nullptr, nullptr);
                const char line[] = "hi\n";
                if (connection >= 0 && write(connection, line, sizeof line - 1) < 0)
                    _exit(1);
            }
        }
        close(ready[1]);
        char byte = 0;
        listening_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~Listener()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Listening() const { return listening_; }

private:
    pid_t pid_ = -1;
    bool listening_ = false;
};

const passwd* Nobody()
{
    return getpwnam("nobody");
}

}  // namespace

// $XDG_RUNTIME_DIR when it is this user's alone, else a folder of the user's under the temporary
// folder; a folder another could enter, or reach through a link, is never taken.
TEST(UserServer, SocketsLiveInAFolderOnlyThisUserEnters)
{
    TempDir dir;
    const std::string temp = dir.MakeDir("tmp");
    const Variable tmpdir("TMPDIR", temp.c_str());
    const std::string fallback = temp + "/vellora-run." + std::to_string(geteuid());
    const std::string runtime = dir.MakeDir("run");
    ASSERT_EQ(0, chmod(runtime.c_str(), 0700));
    {
        const Variable xdg("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(runtime + "/vellora/s.socket", platform::UserSocketPath("s.socket"));
        EXPECT_EQ("448", Mode(runtime + "/vellora")) << "0700";
        EXPECT_EQ("", platform::UserSocketPath(std::string(120, 'x'))) << "too long for a socket";
    }
    const std::string open = dir.MakeDir("open");
    ASSERT_EQ(0, chmod(open.c_str(), 0755));
    const std::string link = dir / "link";
    ASSERT_EQ(0, symlink(runtime.c_str(), link.c_str()));
    for (const char* other : {open.c_str(), link.c_str(), "relative/run", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(other ? other : "not set");
        const Variable xdg("XDG_RUNTIME_DIR", other);
        EXPECT_EQ(fallback + "/s.socket", platform::UserSocketPath("s.socket"));
        EXPECT_EQ("448", Mode(fallback));
        EXPECT_EQ("none", Mode(open + "/vellora"));
    }
    const Variable xdg("XDG_RUNTIME_DIR", nullptr);
    ASSERT_EQ(0, chmod(fallback.c_str(), 0755));
    EXPECT_EQ("", platform::UserSocketPath("s.socket")) << "one that others may enter is not taken";
    ASSERT_EQ(0, rmdir(fallback.c_str()));
    ASSERT_EQ(0, symlink(runtime.c_str(), fallback.c_str()));
    EXPECT_EQ("", platform::UserSocketPath("s.socket")) << "a link planted there is not followed";
    if (geteuid() == 0 && Nobody()) {
        ASSERT_EQ(0, unlink(fallback.c_str()));
        ASSERT_EQ(0, mkdir(fallback.c_str(), 0700));
        ASSERT_EQ(0, chown(fallback.c_str(), Nobody()->pw_uid, static_cast<gid_t>(-1)));
        EXPECT_EQ("", platform::UserSocketPath("s.socket")) << "another user's folder is not taken";
    }
}

// A server is reached only when the system says it runs as this user.
TEST(UserServer, AConnectionReachesOnlyAServerOfThisUsers)
{
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0777));
    EXPECT_EQ(nullptr, platform::ConnectToOwnServer(dir / "none.socket")) << "nothing listens";
    {
        const Listener own(dir / "own.socket", nullptr);
        ASSERT_TRUE(own.Listening());
        const std::unique_ptr<platform::LineChannel> connection = platform::ConnectToOwnServer(dir / "own.socket");
        ASSERT_NE(nullptr, connection);
        std::string line;
        ASSERT_EQ(platform::LineChannel::ReadStatus::Line, connection->ReadLine(line, 10000));
        EXPECT_EQ("hi", line);
        EXPECT_TRUE(connection->WriteInput("hello\n"));
        connection->End(0);
        EXPECT_EQ(platform::LineChannel::ReadStatus::Closed, connection->ReadLine(line, 10000))
            << "its end wakes its reader";
    }
    if (geteuid() != 0 || !Nobody())
        GTEST_SKIP() << "a server of another user needs root to start";
    const passwd nobody = *Nobody();
    const Listener other(dir / "other.socket", &nobody);
    ASSERT_TRUE(other.Listening());
    ASSERT_EQ(0, chmod((dir / "other.socket").c_str(), 0777));
    EXPECT_EQ(nullptr, platform::ConnectToOwnServer(dir / "other.socket")) << "user nobody's server";
}

// A lock is taken by one open file at a time, whatever process holds it: a program started with the
// file as its input keeps it after this program closes its own, until that program ends too.
TEST(UserServer, ALockGoesWithItsOpenFileToAProgramStartedWithIt)
{
    TempDir dir;
    const std::string path = dir / "s.lock";
    platform::File first = platform::TakeLock(path);
    ASSERT_TRUE(first.IsOpen()) << "made and taken";
    EXPECT_FALSE(platform::TakeLock(path).IsOpen()) << "held by the first";
    platform::LaunchOptions launch;
    launch.arguments = {dir.WriteStandIn("holder", "sleep 30\n")};
    launch.inputFile = first.Handle();
    platform::Process holder;
    ASSERT_TRUE(holder.Start(launch));
    first.Close();
    EXPECT_FALSE(platform::TakeLock(path).IsOpen()) << "held by the program it went to";
    holder.End(0);
    EXPECT_TRUE(platform::TakeLock(path).IsOpen()) << "free once that has ended";
}
#endif
