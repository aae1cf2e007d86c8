/*
 * Holds both ends of a one-line exchange over a local socket. The launching side sends a request
 * and waits for the answer; the listening side runs onReopen_, answers and disconnects. Both
 * derive the socket's path from serverName(), so they meet only when user and display match.
 */
#include "App/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <unistd.h>

namespace qm {

namespace {
constexpr char kRequest[] = "reopen\n";
constexpr char kAnswer[] = "ok\n";
}  // namespace

QString SingleInstance::serverName() {
    QString display = qEnvironmentVariable("DISPLAY");
    // Other characters become underscores so the display is usable in a file name: ":0" gives
    // "quillomere-_0.socket".
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("quillomere-%1.socket").arg(display));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quillomere-%1-%2.socket").arg(::getuid()).arg(display));
}

bool SingleInstance::handOverToRunningInstance(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running instance confirms once it has handled the request.
    while (socket.bytesAvailable() < qint64(sizeof kAnswer - 1)) {
        // The answer is 3 bytes, the array's 4 less its terminator. Each wait gets the full
        // timeout anew, and silence gives false, so the caller starts normally.
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return socket.readAll().startsWith("ok");
}

SingleInstance::SingleInstance(std::function<void()> onReopen, QObject* parent)
    : QObject(parent), onReopen_(std::move(onReopen)), server_(new QLocalServer(this)) {
    // Access is limited to the same user, and the option must be set before listen() creates the
    // socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request may arrive in pieces; without its newline it is left in the buffer
                // until the next readyRead.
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

// Call this only after handOverToRunningInstance() has returned false, since the retry removes the
// file under that name even if another instance is using it.
bool SingleInstance::listen() {
    const QString name = serverName();
    if (server_->listen(name)) return true;
    // A socket file left by a program that ended without removing it; nobody answered on it.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

}  // namespace qm
