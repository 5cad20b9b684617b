// The Linux host's "vlm/desktop" channel, called as the app calls it, through the real view
// controller's messenger.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <set>

#include "common/pixels.h"
#include "host_fixture.h"

using namespace vlm;
using namespace vlm::test;

namespace {

// The tests that use this look at the length only, so the fill value has no meaning of its own.
ByteList bytes(size_t n, uint8_t fill = 0x80) { return ByteList(n, fill); }

// Makes failure messages readable. Byte lists appear as their length, such as bytes[1600], because
// an icon's raw content would bury the message; maps and lists appear by type alone.
std::string show(const EncodableValue& v) {
  if (v.isNull()) return "null";
  if (auto b = v.get<bool>()) return *b ? "true" : "false";
  if (auto i = v.asInteger()) return std::to_string(*i);
  if (auto s = v.get<std::string>()) return "\"" + *s + "\"";
  if (auto l = v.get<ByteList>()) return "bytes[" + std::to_string(l->size()) + "]";
  if (v.is<EncodableMap>()) return "map";
  if (v.is<EncodableList>()) return "list";
  if (v.is<double>()) return std::to_string(*v.get<double>());
  return "?";
}

using Check = std::function<bool(const EncodableValue&)>;
Check isNull() {
  return [](const EncodableValue& v) { return v.isNull(); };
}
// The expected value is copied into the check, which lives on in the case table after the argument
// is gone.
Check equals(EncodableValue expected) {
  return [expected](const EncodableValue& v) { return v == expected; };
}
// An answer of another type fails the check, since the pointer is tested before the size. Icons
// come as four bytes a pixel: size 20 gives 20 x 20 x 4 = 1600, and the largest accepted size,
// 256, gives 262144.
Check byteCount(size_t n) {
  return [n](const EncodableValue& v) { return v.get<ByteList>() && v.get<ByteList>()->size() == n; };
}

}  // namespace

// Gives the tests their name and adds nothing to the fixture. call() speaks as the app and returns
// the host's answer; take() lists the calls the app has received under a name and leaves them in
// place, so counts in a test keep growing. State inside the host is read through desktop and
// window().
class DesktopChannel : public HostFixture {};

// Bad arguments are never an error on this channel: the host still answers with success, carrying
// null or false. The rows share one host and run in order, which matters for launch at login: it
// stays off through two unusable calls, is switched on, is read back as true, and is then switched
// off by an argument that is no map.
TEST_F(DesktopChannel, EveryMethodWithGoodMissingAndMistypedArguments) {
  struct Case {
    const char* method;
    EncodableValue arguments;
    Check check;
  };
  // Holds a key and a value side by side, but as a list, so a lookup by key has nothing to find.
  const EncodableValue notAMap = EncodableList{"visible", false};
  // The copyImage rows probe the size check. A 2 x 1 picture needs 2 x 1 x 4 = 8 bytes. Width -2
  // with height -1 also multiplies to 8, so the signs must be checked apart from the product, and
  // a width of 2^33 would become 0 if cut to 32 bits.
  const Case cases[] = {
      {"getInterfaces",
       {},
       [](const EncodableValue& v) {
         // Both keys must be there and no others. For "best" the presence of the key is enough;
         // its value is left open.
         return findKey(v, "rows") && findKey(v, "rows")->is<EncodableList>() && findKey(v, "best") &&
                v.get<EncodableMap>()->size() == 2;
       }},
      {"getInterfaces", "junk", [](const EncodableValue& v) { return findKey(v, "rows") != nullptr; }},
      {"trayIconSize", {}, [](const EncodableValue& v) { return v.is<int32_t>() && *v.get<int32_t>() >= 16; }},
      {"isLightTaskbar", {}, equals(false)},  // no desktop setting published here
      {"setTray", map({{"visible", false}}), isNull()},
      {"setTray", map({{"visible", "no"}}), isNull()},
      {"setTrayIcon", map({{"size", int32_t{16}}, {"rgba", bytes(1024)}}), isNull()},
      {"setTrayIcon", map({{"size", int32_t{16}}}), isNull()},
      {"setTrayIcon", map({{"size", "16"}, {"rgba", bytes(1024)}}), isNull()},
      {"setTrayAppIcon", {}, isNull()},
      {"windowShown", {}, equals(false)},
      {"taskbarInfo",
       {},
       [](const EncodableValue& v) {
         // The map has all three keys even though the meter is unsupported here, and the scale
         // must be above zero.
         return v.get<EncodableMap>() && v.get<EncodableMap>()->size() == 3 && *findKey(v, "supported") == false &&
                findKey(v, "height")->is<int32_t>() && findKey(v, "scale")->is<double>() &&
                *findKey(v, "scale")->get<double>() > 0;
       }},
      {"setTaskbarMeter", map({{"visible", true}}), isNull()},
      {"setTaskbarMeter", {}, isNull()},
      {"setTaskbarFrame", map({{"width", int32_t{2}}, {"height", int32_t{1}}, {"rgba", bytes(8)}}), isNull()},
      {"setTaskbarFrame", map({{"width", 2.0}}), isNull()},
      {"appIcon", map({{"size", int32_t{20}}}), byteCount(1600)},
      {"appIcon", map({{"size", int32_t{1}}}), byteCount(4)},
      {"appIcon", map({{"size", int32_t{256}}}), byteCount(262144)},
      {"appIcon", map({{"size", int32_t{0}}}), isNull()},
      {"appIcon", map({{"size", int32_t{257}}}), isNull()},
      {"appIcon", map({{"size", int32_t{300}}}), isNull()},
      {"appIcon", map({{"size", int32_t{-20}}}), isNull()},
      {"appIcon", map({{"size", 20.0}}), isNull()},
      {"appIcon", map({{"size", "20"}}), isNull()},
      {"appIcon", {}, isNull()},
      {"setTrayText", map({{"tooltip", "Down 1 Mbps"}, {"label", "x"}, {"guide", "y"}}), isNull()},
      {"setTrayText", map({{"tooltip", int32_t{5}}}), isNull()},
      {"setTrayMenu", map({{"items", EncodableList{map({{"id", "quit"}, {"label", "Quit"}})}}}), isNull()},
      {"setTrayMenu", map({{"items", "quit"}}), isNull()},
      {"showWindow", {}, isNull()},
      {"hideWindow", {}, isNull()},
      {"trayAvailable", {}, equals(false)},  // no X server, no watcher
      {"trayAvailable", notAMap, equals(false)},
      {"setCloseToTray", map({{"enabled", true}}), isNull()},
      {"setCloseToTray", map({{"enabled", int32_t{1}}}), isNull()},
      {"shareText", map({{"title", "t"}, {"text", "hello"}}), equals(false)},
      {"shareText", {}, equals(false)},
      {"shareImage", map({{"title", "t"}, {"text", "x"}, {"path", "/tmp/x.png"}}), equals(false)},
      {"copyImage", map({{"rgba", bytes(8)}, {"width", int32_t{2}}, {"height", int32_t{1}}}), equals(true)},
      {"copyImage", map({{"rgba", bytes(8)}, {"width", int32_t{2}}}), equals(false)},
      {"copyImage", map({{"rgba", bytes(8)}, {"width", int32_t{0}}, {"height", int32_t{1}}}), equals(false)},
      {"copyImage", map({{"rgba", bytes(8)}, {"width", int32_t{-2}}, {"height", int32_t{-1}}}), equals(false)},
      {"copyImage", map({{"rgba", bytes(7)}, {"width", int32_t{2}}, {"height", int32_t{1}}}), equals(false)},
      {"copyImage", map({{"rgba", EncodableList{}}, {"width", int32_t{2}}, {"height", int32_t{1}}}), equals(false)},
      {"copyImage", map({{"rgba", bytes(8)}, {"width", int64_t{1} << 33}, {"height", int32_t{1}}}), equals(false)},
      {"copyImage", notAMap, equals(false)},
      {"getLaunchAtLogin", {}, equals(false)},
      {"setLaunchAtLogin", map({{"enabled", "yes"}}), equals(false)},
      {"setLaunchAtLogin", {}, equals(false)},
      {"setLaunchAtLogin", map({{"enabled", true}}), equals(true)},
      {"getLaunchAtLogin", notAMap, equals(true)},
      {"setLaunchAtLogin", notAMap, equals(false)},
  };
  // Stored as strings so that names compare by content, not by pointer. A method that gets its
  // first row in the table raises the count expected below.
  std::set<std::string> covered;
  for (const auto& c : cases) {
    const MethodResponse r = call(c.method, c.arguments);
    // Stops at the first call that is not a success, as later rows may build on the state left by
    // earlier ones. A wrong value below is only noted, and the remaining rows still run.
    ASSERT_EQ(r.kind, MethodResponse::Kind::Success) << c.method << " with " << show(c.arguments);
    EXPECT_TRUE(c.check(r.result)) << c.method << " with " << show(c.arguments) << " answered " << show(r.result);
    covered.insert(c.method);
  }
  // "quit" and "pickSavePath" have their own tests (they close the window, open a dialog).
  EXPECT_EQ(covered.size(), 22u);
}

// Method names match exactly. The last three are names the host itself sends to the app or, for
// "menu", reports choices with; they are not calls it accepts.
TEST_F(DesktopChannel, UnknownNamesAndOtherLetterCaseAreNotImplemented) {
  for (const char* name :
       {"GetInterfaces", "QUIT", "settray", "setTrayIcons", "", "menu", "windowShownChanged", "aboutToQuit"}) {
    // The argument would show the tray icon if "settray" were matched loosely, which the checks
    // after the loop would notice.
    EXPECT_EQ(call(name, map({{"visible", true}})).kind, MethodResponse::Kind::NotImplemented) << name;
  }
  // Nothing changed on the way.
  EXPECT_FALSE(desktop->trayShown());
  EXPECT_FALSE(desktop->quitting());
}

TEST_F(DesktopChannel, TrayIconStateFollowsTheCalls) {
  EXPECT_FALSE(desktop->trayShown());
  EXPECT_EQ(desktop->trayToolTip(), "Velmora");

  // A tooltip set while the icon is away is the one shown when it is added.
  call("setTrayText", map({{"tooltip", std::string(200, 'x')}}));
  // Of 200 characters the first 127 remain, the longest tooltip the host keeps.
  EXPECT_EQ(desktop->trayToolTip(), QString(127, 'x'));
  call("setTrayText", map({{"tooltip", "Down 12 Mbps · Up 3 Mbps"}}));
  // "setTray" without argument adds the icon; twice adds it once.
  call("setTray");
  EXPECT_TRUE(desktop->trayShown());
  // This is Qt's own flag on the icon object, so it can be true although the test desktop has no
  // tray to draw in.
  EXPECT_TRUE(desktop->trayIcon()->isVisible());
  call("setTray", map({{"visible", true}}));
  EXPECT_TRUE(desktop->trayShown());
  EXPECT_EQ(desktop->trayToolTip(), QString::fromUtf8("Down 12 Mbps · Up 3 Mbps"));
  call("setTrayText", map({{"tooltip", int32_t{3}}}));  // mistyped: empty
  EXPECT_EQ(desktop->trayToolTip(), "");

  // Pixels: 16 x 16 needs 1024 bytes; one fewer changes nothing.
  EXPECT_TRUE(desktop->trayShowsAppIcon());
  // The green byte carries the pixel's index, 0 to 255, so a colour read back later tells which
  // position it was sent for.
  ByteList px(1024);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 255;
    px[i + 1] = static_cast<uint8_t>(i / 4);
    px[i + 2] = 0;
    px[i + 3] = 128;
  }
  call("setTrayIcon", map({{"size", int32_t{16}}, {"rgba", ByteList(px.begin(), px.end() - 1)}}));
  EXPECT_TRUE(desktop->trayShowsAppIcon());
  // The byte count fits a 16 x 16 icon, but the size does not. Cut to 32 bits, 2^40 would be 0,
  // and its square does not fit 64 bits, so the size has to be bounded before any multiplication.
  call("setTrayIcon", map({{"size", int64_t{1} << 40}, {"rgba", px}}));
  EXPECT_TRUE(desktop->trayShowsAppIcon());
  call("setTrayIcon", map({{"size", int32_t{16}}, {"rgba", px}}));
  // Checked with an assertion because the pixel checks below make sense only once the custom
  // picture is in use.
  ASSERT_FALSE(desktop->trayShowsAppIcon());
  const QImage image = desktop->customTrayImage();
  ASSERT_EQ(image.size(), QSize(16, 16));
  // Straight alpha, top row first, as sent.
  EXPECT_EQ(image.pixelColor(5, 0), QColor(255, 5, 0, 128));
  // Pixel (0, 1) is number 16 in a row-by-row order from the top. Were the rows flipped, number
  // 224 would show up here instead.
  EXPECT_EQ(image.pixelColor(0, 1), QColor(255, 16, 0, 128));

  // The app icon comes back; the custom picture is kept.
  call("setTrayAppIcon");
  EXPECT_TRUE(desktop->trayShowsAppIcon());
  EXPECT_EQ(desktop->customTrayImage().size(), QSize(16, 16));

  // Hiding must reach both the host's own state and Qt's icon, so the two are checked separately.
  call("setTray", map({{"visible", false}}));
  EXPECT_FALSE(desktop->trayShown());
  EXPECT_FALSE(desktop->trayIcon()->isVisible());
}

// The limit is counted in UTF-16 units. After 126 letters the rocket takes units 127 and 128, so a
// plain cut at 127 would leave half a surrogate pair; the host drops the whole character and keeps
// 126.
TEST_F(DesktopChannel, TooltipCutNeverSplitsACharacter) {
  std::string text(126, 'a');
  text += "\xF0\x9F\x9A\x80 more";  // a rocket: two UTF-16 units straddling the limit
  call("setTrayText", map({{"tooltip", text}}));
  EXPECT_EQ(desktop->trayToolTip(), QString(126, 'a'));
}

// Seven entries go in and six actions come out, because the plain string is skipped. A separator
// wins over the id and label sent with it, and an item becomes checkable only by having "checked".
TEST_F(DesktopChannel, MenuFollowsTheItemsAndChoicesReachTheApp) {
  call("setTrayMenu", map({{"items", EncodableList{
                                         map({{"id", "usage"}, {"label", "Today: 1.2 GB"}, {"enabled", false}}),
                                         map({{"separator", true}, {"id", "ignored"}, {"label", "ignored"}}),
                                         map({{"id", "open"}, {"label", "Open Velmora"}}),
                                         map({{"id", "login"}, {"label", "Start at login"}, {"checked", true}}),
                                         map({{"label", "No id"}}),
                                         "not a map",
                                         map({{"id", "quit"}, {"label", "Quit & close"}}),
                                     }}}));
  const QList<QAction*> actions = desktop->trayMenu()->actions();
  // Guards the fixed indexes used from here on: 0 usage, 1 separator, 2 open, 3 login, 4 the item
  // without an id, 5 quit.
  ASSERT_EQ(actions.size(), 6);
  EXPECT_EQ(actions[0]->text(), "Today: 1.2 GB");
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_TRUE(actions[3]->isCheckable());
  EXPECT_TRUE(actions[3]->isChecked());
  EXPECT_FALSE(actions[2]->isCheckable());
  // Qt reads a single & in an action's text as the marker for a keyboard shortcut, so it has to be
  // doubled to appear as one.
  EXPECT_EQ(actions[5]->text(), "Quit && close");  // shown literally, not as a mnemonic

  actions[5]->trigger();
  // The choice travels through the messenger, so the app hears of it only after the event loop has
  // run.
  ASSERT_TRUE(spinUntil([&] { return !take("menu").empty(); }));
  EXPECT_EQ(take("menu")[0].arguments, map({{"id", "quit"}}));

  // An item without an id sends "menu" without argument.
  actions[4]->trigger();
  ASSERT_TRUE(spinUntil([&] { return take("menu").size() == 2; }));
  EXPECT_TRUE(take("menu")[1].arguments.isNull());

  // "open" is the host's own: the window shows and the app hears no "menu".
  EXPECT_FALSE(window()->isVisible());
  actions[2]->trigger();
  ASSERT_TRUE(spinUntil([&] { return window()->isVisible(); }));
  settle();
  // Still the two from "quit" and the item without an id. The settle before it gives a wrongly
  // sent third call time to arrive.
  EXPECT_EQ(take("menu").size(), 2u);

  // A dismissed menu does nothing.
  desktop->onMenuCommand(0);
  settle();
  EXPECT_EQ(take("menu").size(), 2u);
}

// The menu is filled first, so the empty list has to replace old items and not merely leave a
// fresh menu as it was.
TEST_F(DesktopChannel, EmptyMenuOffersOnlyOpenWhichShowsTheWindow) {
  call("setTrayMenu", map({{"items", EncodableList{map({{"id", "quit"}, {"label", "Quit"}})}}}));
  call("setTrayMenu", map({{"items", EncodableList{}}}));
  const QList<QAction*> actions = desktop->trayMenu()->actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->text(), "Open Velmora");
  actions[0]->trigger();
  ASSERT_TRUE(spinUntil([&] { return window()->isVisible(); }));
  settle();
  EXPECT_TRUE(take("menu").empty());
}

TEST_F(DesktopChannel, LeftClickOnTheTrayIconShowsTheWindow) {
  call("setTray");
  // The signals are emitted by hand in place of real clicks. A context request and a middle click
  // must leave the window hidden; a single or double click shows it.
  Q_EMIT desktop->trayIcon()->activated(QSystemTrayIcon::Context);
  Q_EMIT desktop->trayIcon()->activated(QSystemTrayIcon::MiddleClick);
  settle();
  EXPECT_FALSE(window()->isVisible());
  Q_EMIT desktop->trayIcon()->activated(QSystemTrayIcon::Trigger);
  // Checked without spinning: the window has to be visible by the time the emit returns.
  EXPECT_TRUE(window()->isVisible());
  // Hidden again so that the double click has something to change.
  call("hideWindow");
  Q_EMIT desktop->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window()->isVisible());
  settle();
  EXPECT_TRUE(take("menu").empty());
}

TEST_F(DesktopChannel, WindowShownChangedIsSentOncePerChange) {
  // Collects the reported values in order. Each use gives the full history since the test began,
  // which is why the expected sizes climb from 1 to 4.
  auto shownCalls = [&] {
    std::vector<bool> out;
    for (auto& c : take("windowShownChanged")) out.push_back(*findKey(c.arguments, "shown")->get<bool>());
    return out;
  };
  EXPECT_EQ(call("windowShown").result, EncodableValue(false));
  call("showWindow");
  ASSERT_TRUE(spinUntil([&] { return shownCalls().size() == 1; }));
  EXPECT_EQ(shownCalls(), std::vector<bool>{true});
  EXPECT_EQ(call("windowShown").result, EncodableValue(true));
  call("showWindow");  // already shown: nothing new
  settle();
  EXPECT_EQ(shownCalls().size(), 1u);

  // A minimized window counts as not shown, although Qt would still call it visible.
  window()->showMinimized();
  ASSERT_TRUE(spinUntil([&] { return shownCalls().size() == 2; }));
  EXPECT_EQ(call("windowShown").result, EncodableValue(false));
  call("showWindow");  // restores
  ASSERT_TRUE(spinUntil([&] { return shownCalls().size() == 3; }));
  // showWindow must lift the minimized state too; making the window visible alone would leave it
  // in the task bar.
  EXPECT_FALSE(window()->windowStates() & Qt::WindowMinimized);

  call("hideWindow");
  ASSERT_TRUE(spinUntil([&] { return shownCalls().size() == 4; }));
  // The window is already hidden, so this must not add a fifth report. The comparison below covers
  // both the number of reports and their order.
  call("hideWindow");
  settle();
  EXPECT_EQ(shownCalls(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(DesktopChannel, AnAnsweredShownValueCountsAsHeard) {
  window()->show();
  ASSERT_TRUE(spinUntil([&] { return take("windowShownChanged").size() == 1; }));
  // The app asked and heard "true": showing again sends nothing.
  EXPECT_EQ(call("windowShown").result, EncodableValue(true));
  // The event loop does not run between hiding and showing. The app still has to hear of both, so
  // the host cannot just compare the final state with the last one sent.
  window()->hide();
  window()->show();
  settle();
  // hidden (sent), shown (sent): every change, never a repeat.
  const auto calls = take("windowShownChanged");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].arguments, map({{"shown", false}}));
  EXPECT_EQ(calls[2].arguments, map({{"shown", true}}));
}

// Closing goes through two gates: the app may refuse, and if it agrees, close-to-tray decides
// between hiding the window and really closing it.
TEST_F(DesktopChannel, CloseHidesWhileCloseToTrayIsOnAndClosesOtherwise) {
  call("setCloseToTray", map({{"enabled", true}}));
  window()->show();
  ASSERT_TRUE(spinUntil([&] { return window()->isVisible(); }));

  // The app is asked first; when it declines, nothing happens.
  exitAnswer(false);
  window()->close();
  // A refusal leaves nothing to wait for, so time is given for a wrong hide or close to happen.
  settle(100);
  EXPECT_TRUE(window()->isVisible());

  // Stays in force for the rest of the test, so the final close is decided by the close-to-tray
  // setting alone.
  exitAnswer(true);
  window()->close();
  ASSERT_TRUE(spinUntil([&] { return !window()->isVisible(); }));
  settle(100);
  EXPECT_FALSE(closed) << "close-to-tray hides instead of closing";

  // Turned off (a mistyped value counts as false): the close goes through.
  call("setCloseToTray", map({{"enabled", "yes"}}));
  // The setting was on, so this shows that the mistyped value switched it off and was not simply
  // ignored.
  EXPECT_FALSE(desktop->closeToTray());
  window()->show();
  window()->close();
  ASSERT_TRUE(spinUntil([&] { return closed; }));
}

// With close-to-tray on, an ordinary close would only hide the window. Quit sets the quitting
// state, answers, and the window closes afterwards, hence the wait at the end.
TEST_F(DesktopChannel, QuitClosesForRealEvenWithCloseToTray) {
  call("setCloseToTray", map({{"enabled", true}}));
  call("setTray");
  window()->show();
  ASSERT_TRUE(spinUntil([&] { return window()->isVisible(); }));
  const MethodResponse r = call("quit");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.result.isNull());
  EXPECT_TRUE(desktop->quitting());
  EXPECT_FALSE(desktop->trayShown()) << "quit removes the tray icon before answering";
  ASSERT_TRUE(spinUntil([&] { return closed; }));
}

// No change of visibility can stand in for the close here, so quit must bring it about by itself.
TEST_F(DesktopChannel, QuitClosesAWindowThatWasNeverShown) {
  ASSERT_FALSE(window()->isVisible());
  call("quit");
  ASSERT_TRUE(spinUntil([&] { return closed; }));
}

TEST_F(DesktopChannel, CopyImagePutsBitmapAndPngOnTheClipboard) {
  // 2 x 1: opaque red, half-transparent blue.
  const ByteList rgba = {255, 0, 0, 255, 0, 0, 255, 128};
  // Begins like a PNG but is no picture. Getting the same bytes back shows that the host passes
  // the app's PNG on without decoding it.
  const ByteList png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  ASSERT_EQ(
      call("copyImage", map({{"rgba", rgba}, {"width", int32_t{2}}, {"height", int32_t{1}}, {"png", png}})).result,
      EncodableValue(true));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray bmp = data->data("image/bmp");
  // A file header of 14 bytes, an info header of 40 and two pixels of 4 bytes each, 62 in all.
  ASSERT_EQ(bmp.size(), 14 + 40 + 8);
  EXPECT_EQ(bmp.left(2), "BM");
  // Pixel data starts at 14 + 40 = 54 and is stored as blue, green, red, alpha. Red turns from ff
  // 00 00 ff into 00 00 ff ff, and the blue pixel from 00 00 ff 80 into ff 00 00 80.
  EXPECT_EQ(bmp.mid(54), QByteArray("\x00\x00\xff\xff\xff\x00\x00\x80", 8));
  EXPECT_EQ(data->data("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()), png.size()));
  // The bitmap is a real one: Qt reads it back with the same pixels.
  QImage fromBmp;
  ASSERT_TRUE(fromBmp.loadFromData(bmp, "BMP"));
  EXPECT_EQ(fromBmp.size(), QSize(2, 1));
  EXPECT_EQ(fromBmp.pixelColor(0, 0), QColor(255, 0, 0, 255));

  // Without PNG bytes a PNG is made from the pixels.
  ASSERT_EQ(call("copyImage", map({{"rgba", rgba}, {"width", int32_t{2}}, {"height", int32_t{1}}})).result,
            EncodableValue(true));
  QImage fromPng;
  // The clipboard is asked again because the second copy replaced the data behind the earlier
  // pointer.
  ASSERT_TRUE(fromPng.loadFromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG"));
  // The half-transparent pixel is the telling one: its alpha of 128 and full blue must both
  // survive the encoding.
  EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGBA8888).pixelColor(1, 0), QColor(0, 0, 255, 128));
}

TEST_F(DesktopChannel, FailedCopyLeavesTheClipboardAlone) {
  QGuiApplication::clipboard()->setText("before");
  settle();
  // Three ways to fail: no width, 8 bytes where 2 x 2 needs 16, and PNG bytes without any pixels
  // to go with them.
  for (const EncodableValue& a : {map({{"rgba", bytes(8)}, {"width", int32_t{0}}, {"height", int32_t{1}}}),
                                  map({{"rgba", bytes(8)}, {"width", int32_t{2}}, {"height", int32_t{2}}}),
                                  map({{"png", bytes(8)}, {"width", int32_t{2}}, {"height", int32_t{1}}})}) {
    EXPECT_EQ(call("copyImage", a).result, EncodableValue(false));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/bmp"));
  }
}

namespace {

// Acts on the save dialog once it is open.
void whenDialogOpens(std::function<void(QFileDialog*)> act) {
  // Allocated on the heap because it must outlive this function: the dialog is opened by a later
  // call. It deletes itself after its first hit.
  auto* timer = new QTimer();
  // The call that opens the dialog does not return until the dialog is closed. Only something
  // running inside the dialog's own event loop can act on it, so a timer looks for it again and
  // again.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before acting, so that events handled during the action cannot start it a second
    // time.
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start(20);
}

}  // namespace

TEST_F(DesktopChannel, PickSavePathProposesTheNameAndAnswersThePathOrNull) {
  // Copied out while the dialog is open, since it is only within reach from inside the callback.
  QString title, filter, proposed, suffix;
  bool confirmsOverwrite = false;
  whenDialogOpens([&](QFileDialog* d) {
    title = d->windowTitle();
    filter = d->selectedNameFilter();
    suffix = d->defaultSuffix();
    confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
    proposed = d->findChild<QLineEdit*>("fileNameEdit") ? d->findChild<QLineEdit*>("fileNameEdit")->text() : "";
    // Cancelling is what makes the answer null.
    d->reject();
  });
  EXPECT_TRUE(call("pickSavePath", map({{"name", "velmora-result.png"}})).result.isNull());
  EXPECT_EQ(title, "Save image");
  EXPECT_EQ(filter, "PNG image (*.png)");
  EXPECT_EQ(suffix, "png");
  EXPECT_FALSE(confirmsOverwrite) << "the host asks itself, for the name written";
  EXPECT_EQ(proposed, "velmora-result.png");

  // A proposed name with folders in it proposes only its file name.
  const QString target = temp.path() + "/chosen.png";
  whenDialogOpens([&](QFileDialog* d) {
    proposed = d->findChild<QLineEdit*>("fileNameEdit")->text();
    // Fixes the folder, so the expected path does not depend on where the dialog happened to open.
    d->setDirectory(temp.path());
    d->findChild<QLineEdit*>("fileNameEdit")->setText("chosen");  // typed without extension
    // The slot is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(d, "accept");
  });
  const MethodResponse r = call("pickSavePath", map({{"name", "../../etc/card.png"}}));
  EXPECT_EQ(proposed, "card.png");
  EXPECT_EQ(r.result, EncodableValue(target.toStdString())) << show(r.result);
}

// The question must name the final file, after the extension is added. So "card.jpg" is checked as
// "card.jpg.png", while "shot.PNG" already ends in the extension, letter case aside, and stays as
// it is. Answering No brings the dialog back and does not end the call.
TEST_F(DesktopChannel, PickSavePathAsksAboutReplacingTheNameThatWillBeWritten) {
  const auto touch = [&](const QString& name) {
    QFile f(temp.path() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  };
  touch("card.jpg");
  struct Case {
    const char* typed;
    const char* existing;  // made before the dialog opens, or null
    QMessageBox::StandardButton reply;
    const char* question;  // the name asked about, or null when nothing is asked
    const char* answered;  // the path answered, below the folder; null: the dialog was cancelled
  } cases[] = {
      // card.jpg exists, but card.jpg.png is what will be written: nothing to ask.
      {"card.jpg", nullptr, QMessageBox::No, nullptr, "card.jpg.png"},
      {"card.jpg", "card.jpg.png", QMessageBox::Yes, "card.jpg.png", "card.jpg.png"},
      {"card.jpg", "card.jpg.png", QMessageBox::No, "card.jpg.png", nullptr},
      {"shot.PNG", "shot.PNG", QMessageBox::Yes, "shot.PNG", "shot.PNG"},
      {"fresh", nullptr, QMessageBox::No, nullptr, "fresh.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.existing ? std::string(" over ") + c.existing : std::string()));
    if (c.existing) touch(c.existing);
    // Plays the user: types the name once, answers any question with the case's reply, and
    // cancels the dialog when it comes back.
    QStringList asked;
    // Tells the first appearance of the dialog from a return after No. Without it the name would
    // be typed again and the question asked without end.
    bool typed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      // The question is the active modal window while it is open, so it is handled here and the
      // dialog waits for a later tick.
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        asked << box->text();
        if (QAbstractButton* b = box->button(c.reply)) b->click();
      } else if (auto* d = qobject_cast<QFileDialog*>(w); d && !typed) {
        typed = true;
        d->setDirectory(temp.path());
        d->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
        QMetaObject::invokeMethod(d, "accept");
      } else if (d) {
        d->reject();
      }
    });
    user.start(20);
    const MethodResponse r = call("pickSavePath", map({{"name", "velmora-result.png"}}));
    // Stopped before the results are checked, so it cannot act on anything that opens later.
    user.stop();
    if (c.answered)
      EXPECT_EQ(r.result, EncodableValue((temp.path() + "/" + c.answered).toStdString())) << show(r.result);
    else
      EXPECT_TRUE(r.result.isNull()) << show(r.result);
    if (c.question) {
      // Exactly one question, so a second one from Qt's own dialog would fail as well.
      ASSERT_EQ(asked.size(), 1);
      EXPECT_TRUE(asked.first().startsWith(QString::fromUtf8(c.question) + " already exists"))
          << asked.first().toStdString();
    } else {
      EXPECT_TRUE(asked.isEmpty()) << asked.join("|").toStdString();
    }
    // Removed so that a case finds this file only if it asked for it. The plain card.jpg stays, as
    // the first row needs it to exist.
    QFile::remove(temp.path() + "/card.jpg.png");
  }
}

TEST_F(DesktopChannel, LaunchAtLoginRoundTripWritesAQuotedHiddenCommand) {
  const QString entry = temp.path() + "/config/autostart/velmora.desktop";
  EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));
  // The answer is the state after the call, not whether the call worked, which is why switching
  // off answers false further down.
  EXPECT_EQ(call("setLaunchAtLogin", map({{"enabled", true}})).result, EncodableValue(true));
  EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(true));
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  file.close();
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  // The program's path contains a space, so it must be quoted or it would split into two
  // arguments. The option stays outside the quotes.
  EXPECT_TRUE(text.contains("\nExec=\"/opt/Velmora Test/bin/velmora\" --hidden\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nType=Application\n"));
  // No temporary file may be left beside the finished entry.
  EXPECT_FALSE(QFile::exists(entry + ".tmp"));

  EXPECT_EQ(call("setLaunchAtLogin", map({{"enabled", false}})).result, EncodableValue(false));
  // Switching off removes the file and does not just mark it.
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));

  // An entry the user switched off in the desktop's settings counts as off.
  ASSERT_TRUE(QDir().mkpath(temp.path() + "/config/autostart"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // In a desktop entry Hidden=true means the same as if the file were deleted, so its mere
  // existence must not count as on. Enabling afterwards has to overcome this entry.
  file.write("[Desktop Entry]\nType=Application\nExec=velmora\nHidden=true\n");
  file.close();
  EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));
  EXPECT_EQ(call("setLaunchAtLogin", map({{"enabled", true}})).result, EncodableValue(true));
}

TEST_F(DesktopChannel, LaunchAtLoginAnswersTheUnchangedStateWhenItCannotWrite) {
  // The autostart folder's place is taken by a file: nothing can be written there.
  QFile blocker(temp.path() + "/config");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(call("setLaunchAtLogin", map({{"enabled", true}})).result, EncodableValue(false));
  EXPECT_EQ(call("getLaunchAtLogin").result, EncodableValue(false));
}

TEST_F(DesktopChannel, AboutToQuitWaitsForTheAppsAnswerOrTheTimeout) {
  // The app answers: done follows the answer, well before the timeout.
  bool done = false;
  QElapsedTimer t;
  t.start();
  desktop->notifyAboutToQuitThen([&] { done = true; }, 15000);
  // The wait is longer than the 15000 ms timeout on purpose. If only the timeout had fired, the
  // wait would still succeed and the elapsed time would give it away below.
  ASSERT_TRUE(spinUntil([&] { return done; }, 20000));
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(take("aboutToQuit").size(), 1u);

  // The app keeps the call unanswered: done follows the timeout, once.
  std::vector<MethodResult> held;
  // Holding on to the results keeps the calls open: they are neither answered nor dropped. This
  // handler also replaces the recording one, so the call is counted in held.
  app->setMethodCallHandler([&](const MethodCall&, MethodResult result) { held.push_back(std::move(result)); });
  int doneCount = 0;
  t.restart();
  desktop->notifyAboutToQuitThen([&] { ++doneCount; }, 300);
  ASSERT_TRUE(spinUntil([&] { return doneCount == 1; }, 20000));
  // Slightly less than the 300 ms asked for, because Qt's timers may fire a little early.
  EXPECT_GE(t.elapsed(), 250);
  ASSERT_EQ(held.size(), 1u);
  // The answer comes after the timeout has already run the callback, and must not run it again.
  held[0].success();
  settle(100);
  EXPECT_EQ(doneCount, 1);
}

TEST_F(DesktopChannel, DisplayChangesAskTheAppToRedrawItsThemedPictures) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // Emitted by hand, since the test's screen does not change by itself. The app's pictures depend
  // on the scale, so it is told through the same call as for a change of theme.
  Q_EMIT screen->logicalDotsPerInchChanged(144.0);
  ASSERT_TRUE(spinUntil([&] { return take("themeChanged").size() == 1; }));
  EXPECT_TRUE(take("themeChanged")[0].arguments.isNull());
  Q_EMIT screen->geometryChanged(QRect(0, 0, 1024, 700));
  ASSERT_TRUE(spinUntil([&] { return take("themeChanged").size() == 2; }));
  // Nothing else sends it.
  call("setTray");
  call("showWindow");
  settle();
  // Two display changes, two calls: showing the tray icon or the window adds none.
  EXPECT_EQ(take("themeChanged").size(), 2u);
}
