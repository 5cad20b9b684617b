#pragma once
// "windowShownChanged" goes out only when the value differs from the one the app last
// heard, whether it heard it from that call or from the answer to "windowShown". Qt-free.
#include "codec/encodable_value.h"

namespace vlm::host {

class WindowShownTracker {
 public:
  // The window's shown state changed (or may have): true when "windowShownChanged" must be
  // sent with `shown`; the value is then recorded as sent.
  bool Notify(bool shown) {
    if (shown == lastSent_) return false;
    lastSent_ = shown;
    return true;
  }
  // "windowShown" answered `shown`.
  void Answered(bool shown) { lastSent_ = shown; }
  bool lastSent() const { return lastSent_; }

 private:
  bool lastSent_ = false;
};

// {"shown": shown}
EncodableValue ShownArgument(bool shown);

}  // namespace vlm::host
