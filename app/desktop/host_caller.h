#pragma once
// HostCaller: the meter's side of the "vlm/desktop" channel and its own log. Every call the
// meter makes to the host goes through here, with one rule for failures (host_call.h): not
// implemented or not answered yields null silently, a host error is logged as
// "<method> failed: <message>" and yields null. The interface table is read apart from that
// rule, so that every failure reaches the tick. The host's calls into the app arrive through
// the handler set with setCallHandler.
//
// UI thread only. When the caller goes, coroutines still awaiting a reply are left suspended
// rather than resumed into freed memory.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "channel/method_channel.h"
#include "desktop/meter_log.h"
#include "desktop/net_snapshot.h"

namespace vlm::app {

class HostCaller {
 public:
  // `now` stamps the log's lines (local time).
  HostCaller(BinaryMessenger& messenger, std::function<QDateTime()> now);
  ~HostCaller();
  HostCaller(const HostCaller&) = delete;
  HostCaller& operator=(const HostCaller&) = delete;

  // Coroutines here take references or plain values only, and callers pass named objects:
  // g++ 12 destroys a class-type argument of a coroutine called inside co_await twice.
  QCoro::Task<EncodableValue> call(const char* method);
  QCoro::Task<EncodableValue> call(const char* method, const EncodableValue& arguments);
  // As call, but a host error throws instead of being logged, so the caller can retry.
  QCoro::Task<EncodableValue> callOrThrow(const char* method, const EncodableValue& arguments);
  // "getInterfaces" as a snapshot; any failure (a host error, no answer, a malformed row) throws.
  QCoro::Task<NetSnapshot> readInterfaces();

  // The host's calls into the app; an empty handler stops taking them.
  void setCallHandler(MethodCallHandler handler);

  void addLog(const QString& text);
  const MeterLog& log() const { return log_; }

 private:
  std::unique_ptr<MethodChannel> channel_;
  std::function<QDateTime()> now_;
  MeterLog log_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vlm::app
