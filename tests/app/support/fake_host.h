#pragma once
// A scripted host on the host end of a MessengerPair, for driving DesktopMeter without the
// real host. Each method answers, fails, stays silent (no answer) or is held until the test
// releases it; every call is recorded. Replies arrive on a later turn of Qt's event loop,
// as with the real engine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "channel/method_channel.h"

namespace vlm::testing {

// Runs messenger tasks on later turns of Qt's event loop.
inline Poster qtPoster() {
  return [](std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  };
}

// Processes events until `done` holds or the time runs out; returns whether it holds.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done()) QThread::usleep(200);
  }
  return true;
}

// A few turns of the event loop (replies, queued signals).
inline void spin(int turns = 20) {
  for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* done) {
  try {
    value->emplace(co_await task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}
inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr* error, bool* done) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}
}  // namespace detail

// Awaits a task from plain test code, running the event loop; rethrows what the task threw.
// Gives up (and fails the test) after 10 s.
template <typename T>
T await(QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  auto holder = detail::capture(std::move(task), &value, &error, &done);
  if (!runUntil([&] { return done; }, 10000)) throw std::runtime_error("task did not finish");
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}
inline void await(QCoro::Task<> task) {
  std::exception_ptr error;
  bool done = false;
  auto holder = detail::captureVoid(std::move(task), &error, &done);
  if (!runUntil([&] { return done; }, 10000)) throw std::runtime_error("task did not finish");
  if (error) std::rethrow_exception(error);
}

class FakeHost {
 public:
  struct Call {
    std::string method;
    EncodableValue args;
  };
  using Script = std::function<void(const MethodCall& call, MethodResult& result)>;

  explicit FakeHost(BinaryMessenger& host) : channel_(host, "vlm/desktop") {
    channel_.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      calls.push_back({call.method, call.arguments});
      auto it = scripts_.find(call.method);
      if (it == scripts_.end()) {
        result.success();  // a setter of a well-behaved host
        return;
      }
      it->second(call, result);
      if (!result.answered() && held_.count(call.method)) held_[call.method].push_back(std::move(result));
    });
    // What a Windows 11 desktop with a tray would answer at start.
    answer("trayAvailable", true);
    answer("trayIconSize", 16);
    answer("isLightTaskbar", false);
    answer("windowShown", true);
    answer("getLaunchAtLogin", false);
    answer("taskbarInfo", EncodableMap{{"supported", false}, {"height", 48}, {"scale", 1.0}});
    answer("getInterfaces", interfaces({}, std::nullopt));
  }

  void answer(const std::string& method, EncodableValue value) {
    held_.erase(method);
    scripts_[method] = [value](const MethodCall&, MethodResult& r) { r.success(value); };
  }
  void answerWith(const std::string& method, std::function<EncodableValue(const MethodCall&)> fn) {
    held_.erase(method);
    scripts_[method] = [fn](const MethodCall& c, MethodResult& r) { r.success(fn(c)); };
  }
  void fail(const std::string& method, std::optional<std::string> message, const std::string& code = "E") {
    held_.erase(method);
    scripts_[method] = [message, code](const MethodCall&, MethodResult& r) { r.error(code, message); };
  }
  // The handler drops the call: the app sees "no answer".
  void silence(const std::string& method) {
    held_.erase(method);
    scripts_[method] = [](const MethodCall&, MethodResult&) {};
  }
  void notImplemented(const std::string& method) {
    held_.erase(method);
    scripts_[method] = [](const MethodCall&, MethodResult& r) { r.notImplemented(); };
  }
  // Keeps the calls unanswered until release(): a slow host.
  void hold(const std::string& method) {
    scripts_[method] = [](const MethodCall&, MethodResult&) {};
    held_[method];
  }
  size_t heldCount(const std::string& method) const {
    auto it = held_.find(method);
    return it == held_.end() ? 0 : it->second.size();
  }
  // Answers the oldest held call of `method`; false when none is held.
  bool release(const std::string& method, const EncodableValue& value = {}) {
    auto it = held_.find(method);
    if (it == held_.end() || it->second.empty()) return false;
    MethodResult r = std::move(it->second.front());
    it->second.pop_front();
    r.success(value);
    return true;
  }
  // Stops holding: later calls get `value` at once.
  void unhold(const std::string& method, const EncodableValue& value = {}) {
    while (release(method, value)) {
    }
    answer(method, value);
  }

  // A host-to-app call, not awaited, as the real host sends it.
  void send(const std::string& method, const EncodableValue& args = {}) { channel_.invokeMethod(method, args); }
  // The same, with the app's answer handed to `answered` when it comes.
  void send(const std::string& method, const EncodableValue& args, std::function<void(MethodResponse)> answered) {
    channel_.invokeMethod(method, args, std::move(answered));
  }

  size_t count(const std::string& method) const {
    size_t n = 0;
    for (const Call& c : calls) n += c.method == method;
    return n;
  }
  std::vector<Call> callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.method == method) out.push_back(c);
    return out;
  }
  const Call* last(const std::string& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return &*it;
    return nullptr;
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.method);
    return out;
  }

  // One row of the interface table.
  struct Row {
    int64_t luid;
    int type;
    int64_t rx;
    int64_t tx;
    bool up = true;
    bool hardware = true;
    bool filter = false;
  };
  static EncodableValue interfaces(const std::vector<Row>& rows, std::optional<int64_t> best) {
    EncodableList list;
    for (const Row& r : rows)
      list.push_back(EncodableMap{{"luid", r.luid},
                                  {"name", "if" + std::to_string(r.luid)},
                                  {"type", int32_t(r.type)},
                                  {"hardware", r.hardware},
                                  {"filter", r.filter},
                                  {"up", r.up},
                                  {"rx", r.rx},
                                  {"tx", r.tx}});
    return EncodableMap{{"rows", list}, {"best", best ? EncodableValue(*best) : EncodableValue()}};
  }
  void setInterfaces(const std::vector<Row>& rows, std::optional<int64_t> best = std::nullopt) {
    answer("getInterfaces",
           interfaces(rows, best ? best : (rows.empty() ? std::nullopt : std::optional(rows[0].luid))));
  }

  std::vector<Call> calls;

 private:
  MethodChannel channel_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, std::deque<MethodResult>> held_;
};

}  // namespace vlm::testing
