/*
 * Queues whole contents for writing and tracks them by number: submitted_ counts those handed in,
 * done_ marks how far they are settled, by success or failure, and written_ the newest one whose
 * write worked. submit() replaces pending_ and starts drain(), which passes one content at a time
 * to a pool thread and then wakes the flush() callers whose number is reached. flushBlocking()
 * writes the pending content on the calling thread instead.
 */
#include "core/coalescing_writer.h"

#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>

#include "core/background.h"
#include "core/error_text.h"

namespace vlm::app {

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
  if (done_ >= submitted_) co_return;
  // Our own wake-up rather than awaiting the written signal: a signal emitted twice within
  // one turn would resume a QCoro signal awaiter twice.
  auto wake = std::make_shared<BackgroundCompletion>();
  flushWaiters_.push_back({submitted_, wake});
  co_await *wake;
}

void CoalescingWriter::wakeFlushWaiters() {
  for (auto it = flushWaiters_.begin(); it != flushWaiters_.end();) {
    if (it->first <= done_) {
      it->second->finish();
      it = flushWaiters_.erase(it);
    } else {
      ++it;
    }
  }
}

void CoalescingWriter::flushBlocking() {
  // A running write holds older content; it must end first, or it could land after the newer
  // content and overwrite it.
  if (inFlight_) inFlight_->wait();
  if (pending_) {
    const QByteArray bytes = std::move(*pending_);
    pending_.reset();
    try {
      write_(bytes);
      lastError_.clear();
      written_ = submitted_;
    } catch (...) {
      lastError_ = errorText(std::current_exception());
    }
    // A failed write settles the content too, so flush() callers do not wait forever; written_
    // stays behind, which keeps upToDate() false.
    done_ = submitted_;
  }
  wakeFlushWaiters();
}

void CoalescingWriter::writeBlocking(QByteArray bytes) {
  pending_ = std::move(bytes);
  ++submitted_;
  flushBlocking();
}

void CoalescingWriter::startWrite(QByteArray bytes, std::shared_ptr<std::exception_ptr> error,
                                  std::shared_ptr<BackgroundCompletion> completion) {
  // The lambda works on its own copies and shared state, not on members. The error is stored
  // before finish(), so drain() can read it once woken.
  QThreadPool::globalInstance()->start([write = write_, bytes = std::move(bytes), error, completion] {
    try {
      write(bytes);
    } catch (...) {
      *error = std::current_exception();
    }
    completion->finish();
  });
}

QCoro::Task<> CoalescingWriter::drain() {
  QPointer<CoalescingWriter> self(this);
  running_ = true;
  while (pending_) {
    // Read before the wait, because submit() can raise submitted_ meanwhile. If 2 and 3 arrive
    // while 1 is being written, this pass settles 1 and the next writes the content of 3, settling
    // 2 and 3 together.
    const quint64 generation = submitted_;
    auto state = std::make_shared<std::exception_ptr>();
    auto completion = std::make_shared<BackgroundCompletion>();
    inFlight_ = completion;
    startWrite(std::move(*pending_), state, completion);
    pending_.reset();
    co_await *completion;
    if (!self) co_return;
    lastError_ = *state ? errorText(*state) : QString();
    if (!*state && generation > written_) written_ = generation;
    // flushBlocking may have written newer content meanwhile; never move done_ backwards.
    if (generation > done_) done_ = generation;
    wakeFlushWaiters();
    Q_EMIT written();
    // A slot connected to written() may have deleted the writer.
    if (!self) co_return;
  }
  running_ = false;
}

}  // namespace vlm::app
