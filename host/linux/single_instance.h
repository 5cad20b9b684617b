#pragma once
// One copy of the program per user session: an exclusive lock on a file in the user's
// runtime folder, and a local socket beside it on which the running copy listens for
// "show the window" from later copies.
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace vlm::host {

// The per-user folder for the lock and the socket: $XDG_RUNTIME_DIR when it is an absolute
// path to a folder of ours that only we can enter, else /tmp/velmora-<uid> made and checked
// the same way. Empty when neither is usable.
std::string SingleInstanceDir();

// Where the activation socket of a lock in `dir` lives: beside the lock, or, when that path
// is too long for a socket address, in the private /tmp/velmora-<uid>. Empty when neither
// fits; `why` then says so.
std::string ActivationSocketPath(const std::string& dir, std::string* why = nullptr);

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role {
    Primary,    // this copy holds the lock
    Secondary,  // another copy holds it
    Unguarded,  // no lock could be made: this copy cannot tell whether it is alone
  };

  // A connection that has not sent its request by then is dropped, so that idle clients can
  // never use up the descriptors the server needs to accept.
  static constexpr int kConnectionTimeoutMs = 1000;
  // Connections that have not sent their request yet, at most; a newer one takes the place
  // of the one that has waited longest.
  static constexpr int kMaxConnections = 16;
  // How often the server checks that it still listens on its own socket file: while it does
  // not, and while nothing tells it of changes in the socket's folder.
  static constexpr int kWatchdogMs = 2000;
  // The same while the folder is watched (a removed or replaced file is heard of at once):
  // a last resort that costs no wakeup worth counting.
  static constexpr int kWatchedWatchdogMs = 60000;

  // Takes the lock in `dir` (SingleInstanceDir() when empty). Needs no Qt application object.
  explicit SingleInstance(std::string dir = {});
  ~SingleInstance() override;

  Role role() const { return role_; }
  // Why the role is Unguarded (names the folder or file).
  const std::string& problem() const { return problem_; }
  std::string socketPath() const;

  // Secondary: asks the running copy to show its window. Retries while that copy is still
  // starting or busy, up to `timeoutMs`. Returns whether the request was delivered.
  bool requestActivation(int timeoutMs = 3000) const;

  // Primary: starts listening; activationRequested() follows each request. Listens again on
  // its own whenever the server stops (accept failed, the socket file was removed).
  bool listen();
  bool listening() const;
  // Why the last attempt to listen failed; empty while listening.
  const std::string& activationProblem() const { return activationProblem_; }
  int openConnections() const;

 Q_SIGNALS:
  void activationRequested();

 private:
  bool startServer();
  void acceptPending();
  void checkServer();
  void pace();
  void dropConnection(QLocalSocket* socket);

  std::string dir_;
  std::string problem_;
  std::string activationProblem_;
  int lockFd_ = -1;
  Role role_ = Role::Unguarded;
  QLocalServer* server_ = nullptr;
  unsigned long long socketInode_ = 0;
  QTimer watchdog_;
  // The socket's folder; made when listening starts, as it needs the Qt application object.
  std::unique_ptr<QFileSystemWatcher> folder_;
  QList<QPointer<QLocalSocket>> live_;  // oldest first
};

}  // namespace vlm::host
