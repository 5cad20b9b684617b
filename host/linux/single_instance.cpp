#include "linux/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/desktop_wire.h"

namespace vlm::host {
namespace {

constexpr char kShowRequest[] = "show\n";

bool privateFolder(const std::string& path) {
  struct stat st {};
  if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

long long nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// One connect-and-send attempt on a plain AF_UNIX socket (no Qt event loop needed).
bool sendShow(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (ok) ok = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) == sizeof kShowRequest - 1;
  ::close(fd);
  return ok;
}

}  // namespace

std::string SingleInstanceDir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && privateFolder(runtime)) return runtime;
  const std::string fallback = "/tmp/velmora-" + std::to_string(::getuid());
  ::mkdir(fallback.c_str(), 0700);
  return privateFolder(fallback) ? fallback : std::string();
}

SingleInstance::SingleInstance(std::string dir) : dir_(dir.empty() ? SingleInstanceDir() : std::move(dir)) {
  if (dir_.empty()) return;
  const std::string lockPath = dir_ + "/" + kSingleInstanceName + ".lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return;
  // The lock lives as long as the process: the kernel drops it when the process ends, so a
  // crashed copy never blocks the next one.
  while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) role_ = Role::Secondary;
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  role_ = Role::Primary;
}

SingleInstance::~SingleInstance() {
  if (server_) {
    server_->close();
    delete server_;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string SingleInstance::socketPath() const { return dir_ + "/" + kSingleInstanceName + ".socket"; }

bool SingleInstance::requestActivation(int timeoutMs) const {
  if (dir_.empty()) return false;
  const long long deadline = nowMs() + timeoutMs;
  // The running copy takes the lock before it listens: keep trying while it starts.
  for (;;) {
    if (sendShow(socketPath())) return true;
    if (nowMs() >= deadline) return false;
    ::usleep(50 * 1000);
  }
}

bool SingleInstance::listen() {
  if (role_ != Role::Primary || server_) return server_ != nullptr;
  const QString path = QString::fromStdString(socketPath());
  // We hold the lock, so a socket file left here belongs to a copy that has ended.
  QLocalServer::removeServer(path);
  server_ = new QLocalServer();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QPointer<QLocalSocket> s(socket);
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, s] {
        if (!s) return;
        // One short request per connection; anything longer or different is dropped.
        const QByteArray data = s->read(64);
        if (data.startsWith("show")) emit activationRequested();
        s->disconnectFromServer();
      });
    }
  });
  return true;
}

}  // namespace vlm::host
