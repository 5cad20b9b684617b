#pragma once
// One copy of the program per user session: an exclusive lock on a file in the user's
// runtime folder, and a local socket beside it on which the running copy listens for
// "show the window" from later copies.
#include <QObject>
#include <string>

class QLocalServer;

namespace vlm::host {

// The per-user folder for the lock and the socket: $XDG_RUNTIME_DIR when it is an absolute
// path to a folder of ours that only we can enter, else /tmp/velmora-<uid> made and checked
// the same way. Empty when neither is usable.
std::string SingleInstanceDir();

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role {
    Primary,    // this copy holds the lock
    Secondary,  // another copy holds it
    Unguarded,  // no lock could be made: this copy runs on its own
  };

  // Takes the lock in `dir` (SingleInstanceDir() when empty). Needs no Qt application object.
  explicit SingleInstance(std::string dir = {});
  ~SingleInstance() override;

  Role role() const { return role_; }
  std::string socketPath() const;

  // Secondary: asks the running copy to show its window. Retries while that copy is still
  // starting, up to `timeoutMs`. Returns whether the request was delivered.
  bool requestActivation(int timeoutMs = 3000) const;

  // Primary: starts listening; activationRequested() follows each request.
  bool listen();

 signals:
  void activationRequested();

 private:
  std::string dir_;
  int lockFd_ = -1;
  Role role_ = Role::Unguarded;
  QLocalServer* server_ = nullptr;
};

}  // namespace vlm::host
