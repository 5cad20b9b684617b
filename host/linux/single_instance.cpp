#include "linux/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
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
constexpr char kRequestWord[] = "show";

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

constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

std::string fallbackFolder() { return "/tmp/velmora-" + std::to_string(::getuid()); }

// One connect-and-send attempt on a plain AF_UNIX socket (no Qt event loop needed). Never
// blocks: a server whose queue is full answers EAGAIN and the caller tries again.
bool sendShow(const std::string& path) {
  sockaddr_un addr{};
  if (path.empty() || path.size() > kMaxSocketPath) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (ok) ok = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) == sizeof kShowRequest - 1;
  ::close(fd);
  return ok;
}

enum class Early { Request, Other, Nothing };

// What a client sent before the server took its connection in, read without waiting:
// Nothing when it has sent nothing yet, Other for anything but a request (or the end).
Early takeEarlyRequest(QLocalSocket* socket) {
  QByteArray data = socket->read(64);
  if (data.isEmpty()) {
    char buf[64];
    ssize_t n;
    do n = ::recv(static_cast<int>(socket->socketDescriptor()), buf, sizeof buf, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Early::Nothing : Early::Other;
    data = QByteArray(buf, static_cast<qsizetype>(n));
  }
  return data.startsWith(kRequestWord) ? Early::Request : Early::Other;
}

unsigned long long inodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? static_cast<unsigned long long>(st.st_ino) : 0;
}

}  // namespace

std::string ActivationSocketPath(const std::string& dir, std::string* why) {
  if (dir.empty()) return {};
  const std::string name = std::string("/") + kSingleInstanceName + ".socket";
  if (dir.size() + name.size() <= kMaxSocketPath) return dir + name;
  // A socket address holds about 107 bytes; a deep runtime folder does not fit. The lock
  // stays where it is (a file path has no such limit); only the socket moves.
  const std::string fallback = fallbackFolder();
  ::mkdir(fallback.c_str(), 0700);
  if (privateFolder(fallback) && fallback.size() + name.size() <= kMaxSocketPath) return fallback + name;
  if (why) *why = "the runtime folder's path is too long for a socket and " + fallback + " is not a private folder";
  return {};
}

std::string SingleInstanceDir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && privateFolder(runtime)) return runtime;
  const std::string fallback = fallbackFolder();
  ::mkdir(fallback.c_str(), 0700);
  return privateFolder(fallback) ? fallback : std::string();
}

SingleInstance::SingleInstance(std::string dir) : dir_(dir.empty() ? SingleInstanceDir() : std::move(dir)) {
  watchdog_.setInterval(kWatchdogMs);
  connect(&watchdog_, &QTimer::timeout, this, &SingleInstance::checkServer);
  if (dir_.empty()) {
    problem_ = "neither $XDG_RUNTIME_DIR nor " + fallbackFolder() + " is a folder that only this user can enter";
    return;
  }
  const std::string lockPath = dir_ + "/" + kSingleInstanceName + ".lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (lockFd_ < 0) {
    problem_ = "cannot open the lock " + lockPath + ": " + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    problem_ = "the lock " + lockPath + " is not a file of this user";
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  // The lock lives as long as the process: the kernel drops it when the process ends, so a
  // crashed copy never blocks the next one.
  while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK)
      role_ = Role::Secondary;
    else
      problem_ = "cannot lock " + lockPath + ": " + std::strerror(errno);
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  role_ = Role::Primary;
}

SingleInstance::~SingleInstance() {
  watchdog_.stop();
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string SingleInstance::socketPath() const { return ActivationSocketPath(dir_); }

bool SingleInstance::requestActivation(int timeoutMs) const {
  const std::string path = socketPath();
  if (path.empty()) return false;
  const long long deadline = nowMs() + timeoutMs;
  // The running copy takes the lock before it listens: keep trying while it starts.
  for (;;) {
    if (sendShow(path)) return true;
    if (nowMs() >= deadline) return false;
    ::usleep(50 * 1000);
  }
}

bool SingleInstance::listen() {
  if (role_ != Role::Primary) return false;
  if (server_) return true;
  const bool ok = startServer();
  // Also when the first attempt failed: the watchdog keeps trying.
  watchdog_.start();
  pace();
  return ok;
}

void SingleInstance::pace() {
  const std::string socket = ActivationSocketPath(dir_);
  const QString folder = QString::fromStdString(socket.substr(0, socket.rfind('/')));
  if (!folder_) {
    folder_ = std::make_unique<QFileSystemWatcher>();
    connect(folder_.get(), &QFileSystemWatcher::directoryChanged, this, &SingleInstance::checkServer);
  }
  if (listening() && !socket.empty() && !folder_->directories().contains(folder)) folder_->addPath(folder);
  const bool watched = listening() && folder_->directories().contains(folder);
  const int interval = watched ? kWatchedWatchdogMs : kWatchdogMs;
  if (watchdog_.interval() != interval) watchdog_.setInterval(interval);
}

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

bool SingleInstance::startServer() {
  const std::string socket = ActivationSocketPath(dir_, &activationProblem_);
  if (socket.empty()) return false;
  const QString path = QString::fromStdString(socket);
  // We hold the lock, so a socket file left here belongs to a copy that has ended.
  QLocalServer::removeServer(path);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  server->setMaxPendingConnections(kMaxConnections);
  if (!server->listen(path)) {
    activationProblem_ = "cannot listen on " + socket + ": " + server->errorString().toStdString();
    delete server;
    return false;
  }
  activationProblem_.clear();
  server_ = server;
  socketInode_ = inodeOf(socket);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
  return true;
}

void SingleInstance::checkServer() {
  // Qt closes a server whose accept failed (out of descriptors) and removes its socket file;
  // the file may also have been deleted or replaced under us. Either way, listen again.
  if (server_ && server_->isListening() && socketInode_ != 0 && inodeOf(socketPath()) == socketInode_) return;
  if (server_) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
  }
  startServer();
  pace();
}

void SingleInstance::acceptPending() {
  if (!server_) return;
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // A later copy writes its request as soon as it is connected, so it is usually here
    // already: serve it at once, however many other clients are connected.
    switch (takeEarlyRequest(socket)) {
      case Early::Request:
        Q_EMIT activationRequested();
        [[fallthrough]];
      case Early::Other:
        socket->abort();
        socket->deleteLater();
        continue;
      case Early::Nothing:
        break;
    }
    // Nothing yet: it waits in a slot. With every slot taken, the connection that has waited
    // longest gives way. Turning the newest away instead let clients that never speak keep
    // every request out.
    live_.removeIf([](const QPointer<QLocalSocket>& open) { return open.isNull(); });
    while (live_.size() >= kMaxConnections) dropConnection(live_.front());
    live_.append(socket);
    QPointer<QLocalSocket> s(socket);
    connect(socket, &QLocalSocket::disconnected, this, [this, s] { dropConnection(s); });
    QTimer::singleShot(kConnectionTimeoutMs, socket, [this, s] { dropConnection(s); });
    connect(socket, &QLocalSocket::readyRead, this, [this, s] {
      if (!s) return;
      // One short request per connection; anything longer or different is dropped.
      if (s->read(64).startsWith(kRequestWord)) Q_EMIT activationRequested();
      dropConnection(s);
    });
  }
  // A failed accept is only noticed by the watchdog; check at once.
  if (!server_->isListening()) QTimer::singleShot(0, this, &SingleInstance::checkServer);
}

int SingleInstance::openConnections() const {
  int open = 0;
  for (const auto& socket : live_) open += socket ? 1 : 0;
  return open;
}

void SingleInstance::dropConnection(QLocalSocket* socket) {
  // Also reached from the abort below (it reports the disconnect): once is enough.
  if (!socket || !live_.removeOne(socket)) return;
  socket->abort();
  socket->deleteLater();
}

}  // namespace vlm::host
