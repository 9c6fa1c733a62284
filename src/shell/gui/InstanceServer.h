// The holder of a user ID listens on a local socket named after the uid and
// the ID; another instance that finds the ID locked connects and sends
// "raise", and the holder brings its main window (and an open modal dialog)
// to the front and answers "ok". The socket is the user's alone.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class InstanceServer final : public QObject {
 public:
  static constexpr int kAnswerMs = 2000;

  explicit InstanceServer(std::function<void()> raise, QObject* parent = nullptr);
  ~InstanceServer() override;

  // The socket's full path for the ID ("" when no folder serves).
  static QString SocketPath(const std::string& userFolder, const std::string& id);
  // Listens (a stale name is removed first: the caller holds the ID's lock).
  bool Listen(const QString& path);
  void Close();
  // The second instance: true when the holder answered within kAnswerMs.
  static bool AskToRaise(const QString& path);

 private:
  std::function<void()> raise_;
  QLocalServer* server_ = nullptr;
};
