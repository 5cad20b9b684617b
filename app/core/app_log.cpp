#include "core/app_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <exception>
#include <stdexcept>

#include "core/background.h"
#include "core/coalescing_writer.h"
#include "core/error_text.h"
#include "core/data_file.h"
#include "core/detached.h"
#include "core/data_dir.h"

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

namespace vlm::app {

const QString AppLog::kPreviousSessionMarker =
    QStringLiteral("\u2500\u2500\u2500 previous session ends \u2500\u2500\u2500");

namespace {

QtMessageHandler gPreviousMessageHandler = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
thread_local bool tInHook = false;

// The failure's words where they start the detail of a log line.
QString failureText(std::exception_ptr error) { return errorText(error, QStringLiteral("Unknown error")); }

// The calling thread's stack, one frame a line (glibc only; empty elsewhere).
QString currentStack() {
#if defined(__GLIBC__)
  void* frames[32];
  const int n = ::backtrace(frames, 32);
  char** symbols = ::backtrace_symbols(frames, n);
  if (!symbols) return {};
  QStringList out;
  for (int k = 1; k < n; ++k) out << QString::fromLocal8Bit(symbols[k]);
  ::free(symbols);
  return out.join(QLatin1Char('\n'));
#else
  return {};
#endif
}

// Runs fn on the log's thread: at once when called there, else queued.
template <typename F>
void onLogThread(F fn) {
  AppLog& log = AppLog::instance();
  if (QThread::currentThread() == log.thread()) {
    fn(log);
  } else {
    QMetaObject::invokeMethod(
        &log, [fn] { fn(AppLog::instance()); }, Qt::QueuedConnection);
  }
}

void messageHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!tInHook) {
    tInHook = true;
    if (type == QtDebugMsg || type == QtInfoMsg) {
      if (!message.isEmpty()) onLogThread([message](AppLog& log) { log.i(message); });
    } else {
      const QString library =
          context.category && *context.category ? QString::fromUtf8(context.category) : QStringLiteral("default");
      const QString head = QLatin1String(AppLog::kToolkitTag) + QStringLiteral(" error (") + library + QLatin1Char(')');
      if (type == QtFatalMsg && QThread::currentThread() == AppLog::instance().thread()) {
        AppLog::instance().e(head, message, currentStack());
        AppLog::instance().flushBlocking();  // Qt aborts right after this handler
      } else {
        onLogThread([head, message](AppLog& log) { log.e(head, message); });
      }
    }
    tInHook = false;
  }
  if (gPreviousMessageHandler) gPreviousMessageHandler(type, context, message);
}

[[noreturn]] void terminateHook() {
  static bool entered = false;
  if (!entered) {
    entered = true;
    std::exception_ptr error = std::current_exception();
    AppLog& log = AppLog::instance();
    if (QThread::currentThread() == log.thread()) {
      log.e(QStringLiteral("Uncaught error"), error ? failureText(error) : QStringLiteral("terminate called"),
            currentStack());
      log.flushBlocking();
    }
  }
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

}  // namespace

void reportUncaught(std::exception_ptr error) {
  const QString text = failureText(error);
  onLogThread([text](AppLog& log) { log.e(QStringLiteral("Uncaught error"), text); });
}

AppLog& AppLog::instance() {
  static AppLog* log = new AppLog();  // lives until the process ends; hooks may fire late
  return *log;
}

AppLog::AppLog()
    : now_([] { return QDateTime::currentDateTime(); }), retry_(QStringLiteral("log"), [this] {
        // Lines logged while the disk was full would otherwise wait for the next line.
        if (writer_ && !writer_->busy() && !writer_->upToDate()) writeRingNow();
      }) {
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &AppLog::writeRingNow);
}

AppLog::~AppLog() {
  if (hooksInstalled_) removeHooks();
}

QCoro::Task<> AppLog::init() { return init(desktopDataDir()); }

namespace {

struct PreviousRun {
  bool ok = false;       // the folder exists and the file, if any, could be read or set aside
  bool existed = false;  // there was a file to take lines from
  QStringList lines;     // its last lines
  int skipped = 0;       // lines that were not valid UTF-8 (a cut-off tail, a damaged byte)
  QString setAside;      // why an unusable file was moved out of the way; empty when it was not
  QString problem;       // why the file could be neither read nor set aside
};

// Kept out of the coroutine body: g++ 12 mishandles lambda temporaries with captures there.
QCoro::Task<PreviousRun> readPreviousRun(const QString& folder, const QString& path) {
  return runInBackground([folder, path]() -> PreviousRun {
    PreviousRun r;
    if (!QDir().mkpath(folder)) return r;
    const DataFileRead read = readDataFile(path, false);
    if (read.state == DataFileRead::State::Missing) {
      r.ok = true;
      return r;
    }
    if (read.state == DataFileRead::State::Damaged) {
      // Not a file we can take lines from (a link, FIFO, folder, unreadable, huge): move it
      // out of the way and start a new one; when it cannot be moved, never overwrite it.
      if (moveAsideDamaged(path)) {
        r.ok = true;
        r.setAside = read.problem;
      } else {
        r.problem = read.problem;
      }
      return r;
    }
    r.existed = true;
    QList<QByteArray> raw = read.bytes.split('\n');
    if (read.bytes.endsWith('\n')) raw.removeLast();
    if (read.bytes.isEmpty()) raw.clear();
    // Undecodable lines are damage to skip (a write cut off mid-character), not a reason to
    // stop logging to the file.
    QStringList lines;
    for (QByteArray& b : raw) {
      if (b.endsWith('\r')) b.chop(1);
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      QString line = utf8.decode(b);
      if (utf8.hasError())
        ++r.skipped;
      else
        lines.append(std::move(line));
    }
    if (lines.size() > AppLog::kKeptPreviousLines) lines = lines.mid(lines.size() - AppLog::kKeptPreviousLines);
    r.lines = std::move(lines);
    r.ok = true;
    return r;
  });
}

}  // namespace

QCoro::Task<> AppLog::init(QString folder) {
  const QString path = QDir(folder).filePath(QLatin1String(kFileName));
  const PreviousRun previous = co_await readPreviousRun(folder, path);
  if (!previous.ok) {
    filePath_.clear();
    if (!previous.problem.isEmpty())
      w(QStringLiteral("Log file could not be read (%1) nor set aside: logging in memory only").arg(previous.problem));
    co_return;
  }
  if (previous.existed) {
    for (const QString& l : previous.lines) push(l);
    push(kPreviousSessionMarker);
    Q_EMIT linesChanged();
  }
  openFile(path);
  if (!previous.setAside.isEmpty())
    w(QStringLiteral("Log file could not be read (%1): kept aside, new log started").arg(previous.setAside));
  if (previous.skipped > 0) w(QStringLiteral("Log file had %1 damaged line(s): skipped").arg(previous.skipped));
}

void AppLog::openFile(const QString& path) {
  filePath_ = path;
  // A temporary file renamed over the log: a cut-off write (full disk, a kill) leaves the
  // previous log whole, and a link planted under its name is replaced, not written through.
  writer_ = std::make_unique<CoalescingWriter>([path](const QByteArray& bytes) { writeDataFile(path, bytes); });
  connect(writer_.get(), &CoalescingWriter::written, this, [this] { retry_.noteResult(writer_->lastError()); });
  // The instance outlives the event loop and is never destroyed: what the file lacks when the
  // loop ends (the last lines' rewrite still waiting, a failed one) is written then.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLog::writeAtQuit, Qt::UniqueConnection);
}

bool AppLog::fileBehind() const { return writer_ && (flushTimer_.isActive() || !writer_->upToDate()); }

void AppLog::writeAtQuit() {
  if (fileBehind()) flushBlocking();
}

void AppLog::installHooks() {
  if (hooksInstalled_) return;
  hooksInstalled_ = true;
  gPreviousMessageHandler = qInstallMessageHandler(messageHook);
  gPreviousTerminate = std::set_terminate(terminateHook);
}

void AppLog::removeHooks() {
  if (!hooksInstalled_) return;
  hooksInstalled_ = false;
  qInstallMessageHandler(gPreviousMessageHandler);
  std::set_terminate(gPreviousTerminate);
  gPreviousMessageHandler = nullptr;
  gPreviousTerminate = nullptr;
}

void AppLog::i(const QString& text) { add(QLatin1Char('I'), text); }

void AppLog::w(const QString& text) { add(QLatin1Char('W'), text); }

void AppLog::e(const QString& message, const QString& error, const QString& stack) {
  add(QLatin1Char('E'), error.isEmpty() ? message : message + QStringLiteral(": ") + error);
  if (!stack.isEmpty()) {
    const QStringList pieces = stack.split(QLatin1Char('\n'));
    for (int k = 0; k < pieces.size() && k < kStackLines; ++k)
      if (!pieces[k].trimmed().isEmpty()) push(QStringLiteral("    ") + pieces[k]);
    Q_EMIT linesChanged();
  }
  scheduleFlush(true);
}

QStringList AppLog::lines() const { return QStringList(ring_.begin(), ring_.end()); }

void AppLog::add(QChar level, const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('\n'));
  for (const QString& piece : pieces) {
    const QString stamp = now_().toString(QStringLiteral("MM-dd HH:mm:ss.zzz"));
    push(stamp + QLatin1Char(' ') + level + QLatin1Char(' ') + piece);
  }
  Q_EMIT linesChanged();
  scheduleFlush(false);
}

void AppLog::push(QString line) {
  if (line.size() > kMaxLineLength) {
    line.truncate(kMaxLineLength);
    line.append(QChar(0x2026));
  }
  ring_.push_back(std::move(line));
  while (ring_.size() > static_cast<size_t>(kMaxLines)) ring_.pop_front();
}

void AppLog::scheduleFlush(bool immediate) {
  if (filePath_.isEmpty()) return;
  flushTimer_.start(immediate ? std::chrono::milliseconds(0) : kFlushDelay);
}

QByteArray AppLog::ringBytes() const {
  QString text;
  for (const QString& l : ring_) {
    text += l;
    text += QLatin1Char('\n');
  }
  return text.toUtf8();
}

void AppLog::writeRingNow() {
  if (writer_) writer_->submit(ringBytes());
}

QCoro::Task<> AppLog::flush() {
  if (flushTimer_.isActive()) {
    flushTimer_.stop();
    writeRingNow();
  }
  if (writer_) co_await writer_->flush();
}

void AppLog::flushBlocking() {
  if (!writer_) return;
  flushTimer_.stop();
  writer_->writeBlocking(ringBytes());
}

void AppLog::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

}  // namespace vlm::app
