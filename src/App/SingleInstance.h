#pragma once

// SingleInstance: one running program per user and X display. A second launch connects to the
// running one's local socket and asks it to reopen (show its control window), then exits; the
// running one answers as a click on the program's icon would.
//
// Nobody else decides whether the program starts: the socket lies in a folder only this user owns,
// and either side talks only to a peer of the same user (the socket's peer credentials). A launch that
// finds no trustworthy running instance starts normally.

#include <QObject>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;

namespace qm {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // The socket's folder: $XDG_RUNTIME_DIR when it is set and private to us, else the folder
    // "quillomere-<uid>" in the temporary folder, made 0700. Empty when neither is a folder of this user
    // (a link, another owner, open to others): then there is no socket at all.
    static QString socketFolder();
    // The socket for the X display in socketFolder(); empty with it.
    static QString serverName();
    // True when a running instance of `trustedUid` (this user unless a test says otherwise) took the
    // request.
    static bool handOverToRunningInstance(int timeoutMs = 1000, uid_t trustedUid = ::getuid());

    explicit SingleInstance(std::function<void()> onReopen, QObject* parent = nullptr);
    // False when the socket cannot be created.
    bool listen();

  private:
    std::function<void()> onReopen_;
    QLocalServer* server_;
};

// The user of the process at the other end of a connected local socket, or -1 when unknown.
long long peerUid(const QLocalSocket& socket);

}  // namespace qm
