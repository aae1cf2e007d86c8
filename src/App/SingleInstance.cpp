#include "App/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

constexpr char kRequest[] = "reopen\n";
constexpr char kAnswer[] = "ok\n";

// A real folder (not a link to one) of this user that nobody else may enter.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

long long peerUid(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return credentials.uid;
}

QString SingleInstance::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(QFile::encodeName(runtime))) return runtime;
    // Never a shared name in the temporary folder: another user could have made it first.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("quillomere-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    return isPrivateFolder(path) ? folder : QString();
}

QString SingleInstance::serverName() {
    const QString folder = socketFolder();
    if (folder.isEmpty()) return {};
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QDir(folder).filePath(QStringLiteral("quillomere-%1.socket").arg(display));
}

bool SingleInstance::handOverToRunningInstance(int timeoutMs, uid_t trustedUid) {
    const QString name = serverName();
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (peerUid(socket) != static_cast<long long>(trustedUid)) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance confirms once it has handled the request.
    while (socket.bytesAvailable() < qint64(sizeof kAnswer - 1)) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return socket.readAll().startsWith("ok");
}

SingleInstance::SingleInstance(std::function<void()> onReopen, QObject* parent)
    : QObject(parent), onReopen_(std::move(onReopen)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (peerUid(*socket) != static_cast<long long>(::getuid())) {
                socket->disconnectFromServer();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine();
                if (line == kRequest && onReopen_) onReopen_();
                socket->write(kAnswer);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::listen() {
    const QString name = serverName();
    if (name.isEmpty()) return false;
    if (server_->listen(name)) return true;
    // A socket file left by a program that ended without removing it; nobody answered on it. The
    // folder is ours alone, so whatever lies there is ours to remove.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

}  // namespace qm
