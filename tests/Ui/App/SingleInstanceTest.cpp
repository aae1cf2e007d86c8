#include "App/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Sets an environment variable for the test's lifetime, or unsets it with a null value.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            qputenv(name_, *previous_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// A socket bound at `path`, listening and answering every request "ok", as a planted impostor would.
// With `asUid` it listens from a child process of that user, so that its peer credentials are that
// user's (the socket's file is made before, by us).
class Impostor {
  public:
    Impostor(const fs::path& path, std::optional<uid_t> asUid = std::nullopt) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!bound_) return;
        if (asUid) {
            child_ = ::fork();
            if (child_ == 0) {
                if (::setuid(*asUid) != 0 || ::listen(fd_, 4) != 0) ::_exit(1);
                serve();
                ::_exit(0);
            }
        } else {
            bound_ = ::listen(fd_, 4) == 0;
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~Impostor() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(fd_);
    }
    bool bound() const { return bound_; }

  private:
    void serve() {
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char buffer[64];
            (void)::read(client, buffer, sizeof buffer);
            (void)::write(client, "ok\n", 3);
            ::close(client);
        }
    }

    int fd_ = -1;
    bool bound_ = false;
    pid_t child_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    // The launch's hand-over, run on a thread of its own while this one serves the running instance.
    bool handOver(uid_t trusted = ::getuid()) {
        std::atomic<bool> done = false;
        bool result = false;
        std::thread launch([&] {
            result = SingleInstance::handOverToRunningInstance(1000, trusted);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        launch.join();
        return result;
    }

    fs::path privateFolder() const { return temp / ("quillomere-" + std::to_string(::getuid())); }
    std::string displayName() const { return "_99"; }

    test::TemporaryDirectory temp;
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", nullptr};
    ScopedEnvironment tmp{"TMPDIR", temp.path().c_str()};
    ScopedEnvironment display{"DISPLAY", ":99"};
};

TEST_F(SingleInstanceTest, AnInstanceOfThisUserTakesTheLaunch) {
    int reopened = 0;
    SingleInstance running([&] { ++reopened; });
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(SingleInstance::serverName().toStdString(),
              (privateFolder() / ("quillomere-" + displayName() + ".socket")).string());
    struct stat info {};
    ASSERT_EQ(::lstat(privateFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(handOver());
    EXPECT_EQ(reopened, 1);

    // A peer that is not the trusted user is not handed the launch (the uid check, injected).
    EXPECT_FALSE(handOver(::getuid() + 1));
    EXPECT_EQ(reopened, 1);
}

// Another local user could create the socket of the old shared name and answer "ok" to every launch.
TEST_F(SingleInstanceTest, ASocketAtTheOldSharedNameIsNotAnInstance) {
    const fs::path old = temp / ("quillomere-" + std::to_string(::getuid()) + "-" + displayName() + ".socket");
    Impostor impostor(old);
    ASSERT_TRUE(impostor.bound());
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(old.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_FALSE(handOver());
    SingleInstance running([] {});
    EXPECT_TRUE(running.listen());  // the launch starts normally, with a socket of its own
}

// The folder is ours only when it is a real folder of this user that nobody else may enter; any other
// leaves the program without a socket, neither handing over nor listening.
TEST_F(SingleInstanceTest, AFolderNotOursIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool rootOnly;
    };
    const std::vector<Case> cases = {
        {"open to others", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0777); }, false},
        {"readable by the group", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0750); },
         false},
        {"a link to a private folder",
         [this](const fs::path& p) {
             fs::create_directory(temp / "elsewhere");
             ::chmod((temp / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(temp / "elsewhere", p);
         },
         false},
        {"a file", [](const fs::path& p) { test::writeBytes(p, "x"); }, false},
        {"of another owner",
         [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0700), (void)::chown(p.c_str(), kNobody, kNobody); }, true},
    };
    for (const auto& c : cases) {
        if (c.rootOnly && ::getuid() != 0) continue;
        fs::remove_all(privateFolder());
        c.make(privateFolder());
        const fs::path socket = fs::symlink_status(privateFolder()).type() == fs::file_type::symlink
                                    ? temp / "elsewhere" / ("quillomere-" + displayName() + ".socket")
                                    : privateFolder() / ("quillomere-" + displayName() + ".socket");
        std::optional<Impostor> impostor;
        if (fs::is_directory(privateFolder())) {
            impostor.emplace(socket);
            EXPECT_TRUE(impostor->bound()) << c.name;
        }
        EXPECT_TRUE(SingleInstance::socketFolder().isEmpty()) << c.name;
        EXPECT_FALSE(handOver()) << c.name;
        SingleInstance running([] {});
        EXPECT_FALSE(running.listen()) << c.name;
        impostor.reset();
        fs::remove(temp / "elsewhere" / ("quillomere-" + displayName() + ".socket"));
    }
}

// $XDG_RUNTIME_DIR is used only when it is private too.
TEST_F(SingleInstanceTest, AnOpenRuntimeFolderFallsBackToThePrivateOne) {
    const fs::path runtimeFolder = temp / "runtime";
    fs::create_directory(runtimeFolder);
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtimeFolder.c_str());
    ::chmod(runtimeFolder.c_str(), 0700);
    EXPECT_EQ(SingleInstance::socketFolder().toStdString(), runtimeFolder.string());
    ::chmod(runtimeFolder.c_str(), 0777);
    EXPECT_EQ(SingleInstance::socketFolder().toStdString(), privateFolder().string());
}

// A peer of another user at our own socket's name: a real process of that user where the test may
// become one, else the injected check of the first test stands for it.
TEST_F(SingleInstanceTest, APeerOfAnotherUserIsNotHandedTheLaunch) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to start a process of another user";
    const QString name = SingleInstance::serverName();
    ASSERT_FALSE(name.isEmpty());
    Impostor impostor(name.toStdString(), kNobody);
    ASSERT_TRUE(impostor.bound());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the child listens
    EXPECT_FALSE(handOver());
}

}  // namespace
}  // namespace qm
