// One table for every app-to-host method: which host operation a call reaches, with which
// decoded arguments, and what the app gets back. Both hosts answer through this code.
#include <gtest/gtest.h>

#include "common/desktop_calls.h"
#include "wire_values.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

// Only the length is logged, which is enough to tell the 4-byte buffer from the 16-byte one in the
// cases below.
std::string bytesText(const ByteList& b) { return std::to_string(b.size()) + "B"; }

// Writes down each operation with its arguments and answers with fixed values.
class RecordingHost : public DesktopCalls {
 public:
  // Entries are joined by " | " in the order the operations ran, so one string comparison checks
  // the operations, their arguments and their order.
  std::string log;
  bool trayAvailable = false;  // a desktop without a tray: the answer must come from the host

  // Static, so that the case table can build its expected answer from the same rows without a
  // host.
  static InterfaceTable Table() {
    InterfaceTable table;
    table.read = true;
    InterfaceRow row;
    row.luid = 0x0047000000000009ull;
    row.name = "wlan0";
    row.type = 71;
    row.rx = 5'000'000'000ull;
    table.rows = {row};
    // The best interface is named by its luid, so it repeats the one of the only row.
    table.best = row.luid;
    return table;
  }
  // The comma operator logs the call first and then yields the value to return. The other one-line
  // operations below work the same way.
  InterfaceTable ReadInterfaces() override { return note("ReadInterfaces"), Table(); }
  int32_t TrayIconSize() override { return note("TrayIconSize"), 24; }
  bool IsLightTaskbar() override { return note("IsLightTaskbar"), true; }
  void SetTray(bool visible) override { note("SetTray " + yes(visible)); }
  void SetTrayIcon(int32_t size, const ByteList& rgba) override {
    note("SetTrayIcon " + std::to_string(size) + " " + bytesText(rgba));
  }
  void SetTrayAppIcon() override { note("SetTrayAppIcon"); }
  bool WindowShown() override { return note("WindowShown"), true; }
  TaskbarFacts MeasureTaskbar() override { return note("MeasureTaskbar"), TaskbarFacts{true, 48, 1.5}; }
  void SetTaskbarMeter(bool visible) override { note("SetTaskbarMeter " + yes(visible)); }
  void SetTaskbarFrame(int32_t width, int32_t height, const ByteList& rgba) override {
    note("SetTaskbarFrame " + std::to_string(width) + "x" + std::to_string(height) + " " + bytesText(rgba));
  }
  ByteList AppIconPixels(int32_t size) override {
    note("AppIconPixels " + std::to_string(size));
    // Only size 2 has pixels: 2 x 2 pixels of 4 bytes are 16 bytes. Other sizes give an empty
    // list, which has to reach the app as null.
    return size == 2 ? ByteList(16, 0xAB) : ByteList{};
  }
  void SetTrayText(const std::string& tooltip) override { note("SetTrayText '" + tooltip + "'"); }
  void SetTrayMenu(std::vector<TrayMenuItem> items) override {
    std::string ids;
    // Each item ends in ";", a separator being "-". With no items the entry is "SetTrayMenu " and
    // keeps its trailing space, which the expected text must have too.
    for (const auto& i : items) ids += (i.separator ? std::string("-") : i.id) + ";";
    note("SetTrayMenu " + ids);
  }
  void ShowMainWindow() override { note("ShowMainWindow"); }
  void HideMainWindow() override { note("HideMainWindow"); }
  void SetCloseToTray(bool enabled) override { note("SetCloseToTray " + yes(enabled)); }
  bool TrayAvailable() override { return note("TrayAvailable"), trayAvailable; }
  void Quit() override { note("Quit"); }
  void CloseMainWindow() override { note("CloseMainWindow"); }
  bool Share(const std::string& title, const std::string& text, const std::string& path) override {
    note("Share '" + title + "' '" + text + "' '" + path + "'");
    return true;
  }
  bool PutImageOnClipboard(const ByteList* png, const ByteList& rgba, int32_t width, int32_t height) override {
    // The png is optional and comes as a null pointer when the call has none, while the raw pixels
    // are passed by reference and must be there.
    note("PutImageOnClipboard " + (png ? bytesText(*png) : std::string("no png")) + " " + bytesText(rgba) + " " +
         std::to_string(width) + "x" + std::to_string(height));
    return true;
  }
  std::optional<std::string> AskSavePath(const std::string& name) override {
    note("AskSavePath '" + name + "'");
    // An empty name plays the part of a cancelled dialog, so a case can reach that path just by
    // leaving out the name.
    if (name.empty()) return std::nullopt;
    return "/home/me/" + name;
  }
  bool LaunchesAtLogin() override { return note("LaunchesAtLogin"), true; }
  // Answers the opposite of what was asked, so the test can tell the host's own answer from an
  // echo of the argument.
  bool SetLaunchesAtLogin(bool enabled) override { return note("SetLaunchesAtLogin " + yes(enabled)), !enabled; }

 private:
  void note(const std::string& line) { log += (log.empty() ? "" : " | ") + line; }
  static std::string yes(bool b) { return b ? "true" : "false"; }
};

enum class Answer { Value, NotImplemented };

// The defaults keep the table short: a result of {} is a null value, and a row that names no
// answer expects a successful one.
struct Case {
  const char* method;
  EncodableValue arguments;
  const char* reaches;  // the host's log; empty: nothing reaches the host
  EncodableValue result;
  Answer answer = Answer::Value;
};

// Runs one call and decodes its reply. The responder writes to locals by reference, so it must run
// before this function returns. The separate flag is needed because a responder may be handed no
// bytes at all, which would look the same as never being called.
MethodResponse call(DesktopCalls& host, const std::string& method, const EncodableValue& arguments) {
  std::optional<ByteList> reply;
  bool replies = false;
  AnswerDesktopCall(host, MethodCall{method, arguments}, MethodResult(Responder([&](std::optional<ByteList> r) {
                      reply = std::move(r);
                      replies = true;
                    })));
  EXPECT_TRUE(replies) << method << " is answered before the call returns";
  return MethodResponse::of(reply);
}

}  // namespace

TEST(DesktopCalls, EachMethodReachesItsOperationWithDecodedArgumentsAndAnswers) {
  // As RGBA pixels, four bytes make a 1 x 1 picture and sixteen make a 2 x 2 one, matching the
  // sizes given in the cases.
  const ByteList four(4, 1), sixteen(16, 2);
  EncodableMap taskbar;
  taskbar.emplace("supported", true);
  taskbar.emplace("height", int32_t{48});
  taskbar.emplace("scale", 1.5);
  EncodableList menu{args({{"id", "open"}, {"label", "Open"}}), args({{"separator", true}}), EncodableValue(5),
                     args({{"id", "quit"}})};

  // Rows whose log is empty but whose answer is still a value are calls with a needed argument
  // missing or of the wrong type. They never reach the host, yet the app gets a normal reply:
  // null, or false for copyImage.
  const Case cases[] = {
      {"getInterfaces", {}, "ReadInterfaces", InterfaceTableValue(RecordingHost::Table())},
      {"trayIconSize", {}, "TrayIconSize", EncodableValue(int32_t{24})},
      {"isLightTaskbar", {}, "IsLightTaskbar", EncodableValue(true)},
      {"setTray", {}, "SetTray true", {}},  // shown unless told otherwise
      {"setTray", args({{"visible", false}}), "SetTray false", {}},
      {"setTray", args({{"visible", int32_t{0}}}), "SetTray true", {}},  // not a bool: the default
      {"setTrayIcon", args({{"size", int32_t{1}}, {"rgba", four}}), "SetTrayIcon 1 4B", {}},
      {"setTrayIcon", args({{"size", int64_t{1}}, {"rgba", four}}), "", {}},  // a size must be a 32-bit integer
      {"setTrayIcon", args({{"size", int32_t{1}}}), "", {}},
      {"setTrayAppIcon", {}, "SetTrayAppIcon", {}},
      {"windowShown", {}, "WindowShown", EncodableValue(true)},
      {"taskbarInfo", {}, "MeasureTaskbar", EncodableValue(taskbar)},
      {"setTaskbarMeter", {}, "SetTaskbarMeter false", {}},  // hidden unless told otherwise
      {"setTaskbarMeter", args({{"visible", true}}), "SetTaskbarMeter true", {}},
      {"setTaskbarFrame",
       args({{"width", int32_t{2}}, {"height", int32_t{2}}, {"rgba", sixteen}}),
       "SetTaskbarFrame 2x2 16B",
       {}},
      {"setTaskbarFrame", args({{"width", int32_t{2}}, {"rgba", sixteen}}), "", {}},
      {"appIcon", args({{"size", int32_t{2}}}), "AppIconPixels 2", EncodableValue(ByteList(16, 0xAB))},
      {"appIcon", args({{"size", int32_t{300}}}), "AppIconPixels 300", {}},  // no pixels: null
      {"appIcon", {}, "", {}},
      {"setTrayText", args({{"tooltip", "Down 1 MB/s"}, {"label", "x"}}), "SetTrayText 'Down 1 MB/s'", {}},
      {"setTrayText", args({{"tooltip", int32_t{3}}}), "SetTrayText ''", {}},
      {"setTrayMenu", args({{"items", menu}}), "SetTrayMenu open;-;quit;", {}},  // not a map: skipped
      {"setTrayMenu", EncodableValue("items"), "SetTrayMenu ", {}},              // arguments not a map: no items
      {"showWindow", {}, "ShowMainWindow", {}},
      {"hideWindow", {}, "HideMainWindow", {}},
      {"trayAvailable", {}, "TrayAvailable", EncodableValue(false)},
      {"setCloseToTray", {}, "SetCloseToTray false", {}},
      {"setCloseToTray", args({{"enabled", true}}), "SetCloseToTray true", {}},
      {"quit", {}, "Quit | CloseMainWindow", {}},
      {"shareText", args({{"title", "T"}, {"text", "hello"}, {"path", "/x.png"}}), "Share 'T' 'hello' ''",
       EncodableValue(true)},  // a text has no file
      {"shareImage", args({{"title", "T"}, {"text", "hello"}, {"path", "/x.png"}}), "Share 'T' 'hello' '/x.png'",
       EncodableValue(true)},
      {"copyImage", args({{"rgba", four}, {"width", int32_t{1}}, {"height", int32_t{1}}}),
       "PutImageOnClipboard no png 4B 1x1", EncodableValue(true)},
      {"copyImage", args({{"png", sixteen}, {"rgba", four}, {"width", int32_t{1}}, {"height", int32_t{1}}}),
       "PutImageOnClipboard 16B 4B 1x1", EncodableValue(true)},
      {"copyImage", args({{"rgba", four}, {"width", int32_t{1}}}), "", EncodableValue(false)},
      {"pickSavePath", args({{"name", "card.png"}}), "AskSavePath 'card.png'", EncodableValue("/home/me/card.png")},
      {"pickSavePath", {}, "AskSavePath ''", {}},  // cancelled: null
      {"getLaunchAtLogin", {}, "LaunchesAtLogin", EncodableValue(true)},
      {"setLaunchAtLogin", args({{"enabled", true}}), "SetLaunchesAtLogin true", EncodableValue(false)},
      {"setLaunchAtLogin", {}, "SetLaunchesAtLogin false", EncodableValue(true)},
      {"GetInterfaces", {}, "", {}, Answer::NotImplemented},  // names are compared exactly
      {"setTrayVisible", {}, "", {}, Answer::NotImplemented},
      {"", {}, "", {}, Answer::NotImplemented},
  };
  for (const Case& c : cases) {
    // A new host for each case, so its log holds the entries of this call alone.
    RecordingHost host;
    const MethodResponse response = call(host, c.method, c.arguments);
    // Set up after the call, because the trace text includes what the call logged.
    SCOPED_TRACE(std::string(c.method) + " " + host.log);
    EXPECT_EQ(host.log, c.reaches);
    if (c.answer == Answer::NotImplemented) {
      EXPECT_EQ(response.kind, MethodResponse::Kind::NotImplemented);
      continue;
    }
    ASSERT_TRUE(response.ok());
    // The response was decoded from bytes, so the expected value makes the same trip before the
    // two are compared. Otherwise a type changed by the wire would count as a difference.
    EXPECT_EQ(response.result, overWire(c.result));
  }
}

// The close may end the view that carries the answer: it comes after it.
TEST(DesktopCalls, QuitIsAnsweredBeforeTheMainWindowCloses) {
  // The responder writes into the host's own log, which puts the moment of the answer in line with
  // the operations around it.
  RecordingHost host;
  AnswerDesktopCall(host, MethodCall{"quit", {}},
                    MethodResult(Responder([&](std::optional<ByteList>) { host.log += " | answered"; })));
  EXPECT_EQ(host.log, "Quit | answered | CloseMainWindow");
}

// The ending is added, never swapped for another one, so "card.jpg" becomes "card.jpg.png". Only
// the very end of the path counts: "dir.png/card" still gets one, and "png" without its dot does
// too.
TEST(DesktopCalls, TheSavedFileEndsInPngInAnyLetterCase) {
  struct Case {
    std::string chosen;
    std::string written;
  } cases[] = {
      {"card.jpg", "card.jpg.png"},
      {"card.png", "card.png"},
      {"card.PnG", "card.PnG"},
      {"card", "card.png"},
      {".png", ".png"},
      {"png", "png.png"},
      {"dir.png/card", "dir.png/card.png"},
      {"card.png.txt", "card.png.txt.png"},
      {"", ".png"},
      {"k\xc3\xa4rte.PNG", "k\xc3\xa4rte.PNG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PngPathFor(c.chosen), c.written) << c.chosen;
    // Each byte becomes one 16-bit unit and UTF-8 is not decoded, so the two bytes of a non-ASCII
    // letter become two units. The expected text is widened the same way, which is enough to check
    // that the 16-bit overload follows the same rule.
    const std::u16string wide(c.chosen.begin(), c.chosen.end());
    EXPECT_EQ(PngPathFor(wide), std::u16string(c.written.begin(), c.written.end())) << c.chosen;
  }
}
