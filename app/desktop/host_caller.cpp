/*
 * Sends each host request through an awaiter that holds a weak reference to alive_, then turns the
 * reply into a value, a log line or an exception. The two call overloads share hostResult, while
 * callOrThrow and readInterfaces raise host errors through throwHostError. The log takes its time
 * from now_, or from the system clock if that is empty.
 */
#include "desktop/host_caller.h"

#include <stdexcept>

#include "desktop/host_call.h"

namespace vlm::app {

namespace {

[[noreturn]] void throwHostError(const MethodResponse& r) {
  // An error without a message is thrown with its code as the text.
  throw std::runtime_error(r.error.message ? *r.error.message : r.error.code);
}

}  // namespace

HostCaller::HostCaller(BinaryMessenger& messenger, std::function<QDateTime()> now)
    : channel_(std::make_unique<MethodChannel>(messenger, "vlm/desktop")), now_(std::move(now)) {}

HostCaller::~HostCaller() {
  // Expires the awaiters' weak references first, so a reply arriving during the teardown below
  // resumes nothing.
  alive_.reset();
  channel_->setMethodCallHandler({});
}

void HostCaller::addLog(const QString& text) { log_.add(text, now_ ? now_() : QDateTime::currentDateTime()); }

void HostCaller::setCallHandler(MethodCallHandler handler) { channel_->setMethodCallHandler(std::move(handler)); }

QCoro::Task<EncodableValue> HostCaller::call(const char* method) {
  // Static, because the other overload's coroutine keeps only a reference to its arguments.
  static const EncodableValue kNone;
  co_return co_await call(method, kNone);
}

QCoro::Task<EncodableValue> HostCaller::call(const char* method, const EncodableValue& arguments) {
  InvokeAwaiter invoke{*channel_, method, arguments, alive_};
  MethodResponse r = co_await invoke;
  co_return hostResult(method, std::move(r), [this](const std::string& line) { addLog(QString::fromStdString(line)); });
}

QCoro::Task<EncodableValue> HostCaller::callOrThrow(const char* method, const EncodableValue& arguments) {
  InvokeAwaiter invoke{*channel_, method, arguments, alive_};
  MethodResponse r = co_await invoke;
  if (r.kind == MethodResponse::Kind::Error) throwHostError(r);
  // Null can therefore also mean not implemented or unanswered.
  co_return r.kind == MethodResponse::Kind::Success ? std::move(r.result) : EncodableValue();
}

QCoro::Task<NetSnapshot> HostCaller::readInterfaces() {
  ReplyAwaiter invoke{*channel_, "getInterfaces", {}, alive_};
  std::optional<ByteList> reply = co_await invoke;
  // The one reply of every tick is read from its bytes; anything else decodes as any reply.
  if (reply && StandardMethodCodec::isSuccessEnvelope(*reply)) co_return snapshotFromSuccessEnvelope(*reply);
  MethodResponse r = MethodResponse::of(reply);
  if (r.kind == MethodResponse::Kind::Error) throwHostError(r);
  // No table came back, so the parser gets null.
  co_return snapshotFromReply(EncodableValue());
}

}  // namespace vlm::app
