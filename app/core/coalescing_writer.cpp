#include "core/coalescing_writer.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>

namespace vlm::app {

namespace {

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace

CoalescingWriter::CoalescingWriter(WriteFn write, QObject* parent) : QObject(parent), write_(std::move(write)) {}

CoalescingWriter::~CoalescingWriter() {
  if (pending_ || running_) flushBlocking();
}

void CoalescingWriter::submit(QByteArray bytes) {
  pending_ = std::move(bytes);
  ++submitted_;
  if (!running_) drain();  // not awaited: drain never throws and checks that we still exist
}

QCoro::Task<> CoalescingWriter::flush() {
  QPointer<CoalescingWriter> self(this);
  const quint64 target = submitted_;
  while (self && done_ < target) co_await qCoro(this, &CoalescingWriter::written);
}

void CoalescingWriter::flushBlocking() {
  inFlight_.waitForFinished();
  if (pending_) {
    const QByteArray bytes = std::move(*pending_);
    pending_.reset();
    try {
      write_(bytes);
      lastError_.clear();
    } catch (...) {
      lastError_ = describe(std::current_exception());
    }
    done_ = submitted_;
  }
}

void CoalescingWriter::writeBlocking(QByteArray bytes) {
  pending_ = std::move(bytes);
  ++submitted_;
  flushBlocking();
}

QCoro::Task<> CoalescingWriter::drain() {
  QPointer<CoalescingWriter> self(this);
  running_ = true;
  while (pending_) {
    const quint64 generation = submitted_;
    auto state = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    inFlight_ = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([write = write_, bytes = std::move(*pending_), state, promise] {
      try {
        write(bytes);
      } catch (...) {
        *state = std::current_exception();
      }
      promise->finish();
    });
    pending_.reset();
    const QFuture<void> waiting = inFlight_;
    co_await waiting;
    if (!self) co_return;
    lastError_ = *state ? describe(*state) : QString();
    // flushBlocking may have written newer content meanwhile; never move done_ backwards.
    if (generation > done_) done_ = generation;
    Q_EMIT written();
    if (!self) co_return;
  }
  running_ = false;
}

}  // namespace vlm::app
