/*
 * Lets a second start of the program ask the running one to come forward, over a local socket with
 * a one-line text protocol. Listen answers from the Qt event loop, while AskToRaise blocks its
 * caller and needs no running loop. Both sides must build the path with SocketPath from the same
 * folder and ID.
 */
#include "shell/gui/InstanceServer.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

#include "shell/core/InstanceLock.h"

InstanceServer::InstanceServer(std::function<void()> raise, QObject* parent)
    : QObject(parent), raise_(std::move(raise)) {}

InstanceServer::~InstanceServer() { Close(); }

QString InstanceServer::SocketPath(const std::string& userFolder, const std::string& id) {
  const std::string folder = RuntimeFolder(userFolder);
  if (folder.empty()) return {};
  return QString::fromStdString(folder + "/quorvel-" + std::to_string(::geteuid()) + "-" + id + ".sock");
}

bool InstanceServer::Listen(const QString& path) {
  Close();
  if (path.isEmpty()) return false;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed process would make listen fail.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // readyRead may bring part of a line: wait for the newline, but drop a peer that has sent
        // over 64 bytes without one.
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > 64) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(64).trimmed();
        if (line == "raise") {
          if (raise_) raise_();
          socket->write("ok\n");
          socket->flush();
        }
        // Closes after the pending "ok" is written out.
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}

void InstanceServer::Close() {
  if (!server_) return;
  server_->close();
  delete server_;
  server_ = nullptr;
}

bool InstanceServer::AskToRaise(const QString& path) {
  if (path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kAnswerMs)) return false;
  socket.write("raise\n");
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(kAnswerMs)) return false;
  }
  return socket.readLine(16).trimmed() == "ok";
}
