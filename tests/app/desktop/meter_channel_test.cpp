// The meter API end to end: pages call MeterChannel, the meter answers in process and calls
// the scripted host where a method needs it.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include "desktop/meter_channel.h"
#include "desktop/desktop_meter.h"
#include "desktop/meter_files.h"
#include "features/settings/settings_meter.h"
#include "meter_rig.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::FakeHost;
using vlm::testing::MeterRig;

namespace {

std::string str(const EncodableValue* v) { return v && v->is<std::string>() ? *v->get<std::string>() : "<none>"; }

// A missing file and an empty one both read as empty here; tests that care about the difference
// check for existence separately.
QByteArray readFile(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A channel built without a meter has to stay usable: pages can call it without asking first, and
// each call below completes with a plain value instead of throwing.
TEST(MeterChannelTest, WithoutAMeterEveryOperationYieldsItsDefault) {
  const MeterChannel none;
  ASSERT_EQ(none.meter(), nullptr);
  EXPECT_FALSE(await(none.start()));
  EXPECT_EQ(await(none.networkType()), "other");
  EXPECT_TRUE(await(none.usage(QDate(2026, 1, 1), QDate(2026, 1, 31))).isEmpty());
  EXPECT_EQ(await(none.today()).total(), 0);
  EXPECT_FALSE(await(none.saveImage("png", "x")).has_value());
  EXPECT_TRUE(none.windowShown());
  EXPECT_EQ(MeterChannel::meterPlace(), "system tray");
}

TEST(MeterChannelTest, TodayAndUsageRanges) {
  MeterRig rig;
  rig.host.setInterfaces({{1, 6, 0, 0}});
  rig.make();
  const DailyUsage empty = await(rig.channel().today());
  // Nothing is stored yet, but the day is still filled in, so a page gets a dated zero rather than
  // a blank record.
  EXPECT_EQ(empty.day, "2026-03-07") << "today (the meter's clock) before anything was counted";
  EXPECT_EQ(empty.total(), 0);

  DesktopUsageStore& store = rig.meter->store();
  // The four days sit on both sides of each end of March: 27 February and 1 April must stay out,
  // while the 1st and the 31st must come in.
  store.add("2026-02-27", 1, 2, 3, 4);
  store.add("2026-03-01", 10, 20, 0, 0);
  store.add("2026-03-31", 5, 5, 5, 5);
  store.add("2026-04-01", 9, 9, 9, 9);
  const auto march = await(rig.channel().usage(QDate(2026, 3, 1), QDate(2026, 3, 31)));
  ASSERT_EQ(march.size(), 2);
  EXPECT_EQ(march[0], (DailyUsage{"2026-03-01", 10, 20, 0, 0}));
  EXPECT_EQ(march[1], (DailyUsage{"2026-03-31", 5, 5, 5, 5}));
  // A range whose end lies before its start is empty; the ends are not swapped.
  EXPECT_TRUE(await(rig.channel().usage(QDate(2026, 3, 31), QDate(2026, 3, 1))).isEmpty());
  EXPECT_TRUE(await(rig.channel().usage(QDate(2025, 1, 1), QDate(2025, 12, 31))).isEmpty());
  EXPECT_EQ(await(rig.meter->handle("getUsage")), EncodableValue(EncodableList{})) << "no arguments: nothing";
  // The number in "from" is refused even though "to" is well formed, whereas leaving the arguments
  // out altogether, as above, gives an empty list.
  EncodableValue wrong = EncodableMap{{"from", 5}, {"to", "2026-12-31"}};
  EXPECT_THROW(await(rig.meter->handle("getUsage", wrong)), std::invalid_argument);

  await(rig.channel().clearUsage());
  // The file is already rewritten when the await returns, so clearing does not depend on the next
  // periodic save.
  EXPECT_EQ(readFile(rig.usagePath()), "{}");
  EXPECT_FALSE(rig.meter->state().lastMenu.has_value()) << "clearing drops the menu cache";
  EXPECT_EQ(rig.meter->store().dayCount(), 0u);
}

// The meter's usage maps follow the same count rule as the usage file and the host.
TEST(MeterChannelTest, UsageMapsWithCountsOutOfRangeAreRefused) {
  // Only wifiRx varies and the other fields stay valid, so a refusal can come from that one value
  // alone.
  auto map = [](EncodableValue wifiRx) {
    return EncodableValue(EncodableMap{{"day", "2026-01-01"},
                                       {"wifiRx", wifiRx},
                                       {"wifiTx", int32_t(0)},
                                       {"mobileRx", int32_t(0)},
                                       {"mobileTx", int32_t(0)}});
  };
  // 1.8446744073709552e19 is 2^64, beyond the largest int64_t, and converting such a double to an
  // integer is undefined in C++. NaN fails every ordinary comparison, so a test written only as
  // "too small or too large" would let it through. The -5 fits the type but is no count.
  for (const EncodableValue& bad : {EncodableValue(1e30), EncodableValue(-1e30), EncodableValue(1.8446744073709552e19),
                                    EncodableValue(int64_t(-5)), EncodableValue(std::nan(""))})
    EXPECT_THROW(DailyUsage::fromMap(map(bad)), std::invalid_argument);
  // The largest int64_t itself is still accepted. A fractional count is cut, not rounded: 7.9
  // gives 7.
  EXPECT_EQ(DailyUsage::fromMap(map(int64_t(INT64_MAX))).wifiRx, INT64_MAX);
  EXPECT_EQ(DailyUsage::fromMap(map(7.9)).wifiRx, 7);
}

TEST(MeterChannelTest, SetConfigTakesOnlyWellTypedKeys) {
  MeterRig rig;
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 48}, {"scale", 1.0}});
  rig.make();
  const DesktopMeter::State& s = rig.meter->state();
  // Starting the meter has already sent texts and a taskbar call, so later checks compare against
  // these counts and not against zero.
  const auto textsBefore = rig.host.count("setTrayText");
  const auto taskbarBefore = rig.host.count("setTaskbarMeter");
  // Each setting checked below gets a value of a neighbouring type: a text for a switch, a number
  // for a mode, a colour word for a number, and 1 for a bool. None is converted, so the defaults
  // stay.
  QVariantMap bad{{"unitBits", "yes"}, {"iconMode", 2},      {"accent", "orange"},
                  {"taskbarMeter", 1}, {"lockScreen", true}, {"notifStyle", "graph"}};
  await(rig.channel().setConfig(bad));
  EXPECT_FALSE(s.unitBits);
  EXPECT_EQ(s.iconMode, "total");
  EXPECT_EQ(s.accent, 0xFFFF6D00u);
  EXPECT_TRUE(s.taskbarMeter);
  // Speed and settings are unchanged, so this extra text shows that setConfig drops the cached
  // text even when it took none of the keys.
  EXPECT_EQ(rig.host.count("setTrayText"), textsBefore + 1) << "the tray is still refreshed";
  EXPECT_EQ(rig.host.count("setTaskbarMeter"), taskbarBefore);

  QVariantMap same{{"taskbarMeter", true}};
  await(rig.channel().setConfig(same));
  EXPECT_EQ(rig.host.count("setTaskbarMeter"), taskbarBefore) << "an unchanged taskbarMeter is not resent";

  // The icon mode is checked for its type only. An unknown word is stored as it is, and the
  // drawing then falls back to showing both directions.
  QVariantMap good{
      {"unitBits", true}, {"iconMode", "sideways"}, {"accent", qint64(0x1'12345678)}, {"taskbarMeter", false}};
  await(rig.channel().setConfig(good));
  EXPECT_TRUE(s.unitBits);
  EXPECT_EQ(s.iconMode, "sideways");
  EXPECT_EQ(s.accent, 0x12345678u) << "the low 32 bits";
  EXPECT_FALSE(s.taskbarMeter);
  EXPECT_EQ(rig.host.count("setTaskbarMeter"), taskbarBefore + 1);
  EXPECT_EQ(*findKey(rig.host.last("setTaskbarMeter")->args, "visible"), EncodableValue(false));
  EXPECT_EQ(str(findKey(rig.host.last("setTrayText")->args, "label")), "\u2193 0 Kbps  \u2191 0 Kbps")
      << "any other mode shows both";
}

TEST(SafeFileName, Table) {
  const std::pair<QString, QString> cases[] = {
      {"Speed test: 12/03 ok?", "Speed test- 12-03 ok-"},
      {"a<b>c\"d|e*f\\g", "a-b-c-d-e-f-g"},
      {QString("tab\there") + QChar(0x1F), "tab-here-"},
      {"report. . ..", "report"},
      {"  padded  ", "padded"},
      {"...", "Velmora"},
      {"", "Velmora"},
      {"Café – résumé", "Café – résumé"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(safeFileName(in), want) << in.toStdString();
}

TEST(MeterChannelTest, SaveImageAsksForAPathAndFixesTheExtension) {
  MeterRig rig;
  rig.make();
  const QString folder = rig.dir.filePath("saved");
  QDir().mkpath(folder);
  // One byte for \x89 and nine for the text after it. The explicit length keeps the string's
  // closing zero out of the data.
  const QByteArray png("\x89PNG-bytes", 10);
  // The extension test ignores case, so ".PNG" stays as chosen. Another extension is kept and
  // ".png" is added after it, rather than replacing what the user typed.
  struct Case {
    QString chosen;
    QString written;
  } cases[] = {{folder + "/a.PNG", folder + "/a.PNG"},
               {folder + "/b.jpg", folder + "/b.jpg.png"},
               {folder + "/c", folder + "/c.png"},
               {folder + "/d.png", folder + "/d.png"}};
  for (const auto& c : cases) {
    rig.host.answer("pickSavePath", c.chosen.toStdString());
    const auto path = await(rig.channel().saveImage(png, "Result: 12/03"));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, c.written);
    EXPECT_EQ(readFile(c.written), png);
  }
  // The name offered in the dialog is already cleaned: the colon and the slash of "Result: 12/03"
  // have become dashes.
  EXPECT_EQ(str(findKey(rig.host.last("pickSavePath")->args, "name")), "Result- 12-03.png");

  // Counted before the cancelled saves, so that any file they left behind would change the number.
  const auto entries = QDir(folder).entryList(QDir::Files).size();
  rig.host.answer("pickSavePath", EncodableValue());
  EXPECT_FALSE(await(rig.channel().saveImage(png, "x")).has_value()) << "cancelled";
  // An empty path means the same as a null reply: no image is written and no error is raised.
  rig.host.answer("pickSavePath", "");
  EXPECT_FALSE(await(rig.channel().saveImage(png, "x")).has_value());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), entries) << "nothing written";

  EncodableValue noName = EncodableMap{{"png", ByteList{1, 2}}};
  EXPECT_THROW(await(rig.meter->handle("saveImage", noName)), std::invalid_argument);
  // The save does not create missing folders. Unlike a cancelled dialog, a write that fails is
  // raised as an error.
  rig.host.answer("pickSavePath", (folder + "/missing/deeper/x.png").toStdString());
  EXPECT_THROW(await(rig.channel().saveImage(png, "x")), std::runtime_error) << "a failed write reaches the page";
}

TEST(MeterChannelTest, TheShareFolderHoldsOnlyTheLastImage) {
  MeterRig rig;
  rig.host.answer("shareImage", true);
  rig.make();
  EXPECT_TRUE(await(rig.channel().shareImage("first", "Run 1", "t", "T")));
  // A nested folder cannot be removed by deleting files alone, so the second share has to clear
  // the folder recursively.
  QDir().mkpath(rig.shareDir() + "/leftover/sub");
  EXPECT_TRUE(await(rig.channel().shareImage("second", "Run: 2", "text", "title", QRectF(1, 2, 3, 4))));
  // AllEntries lists folders as well, so a surviving "leftover" would show up here.
  EXPECT_EQ(QDir(rig.shareDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Run- 2.png"});
  EXPECT_EQ(readFile(rig.shareDir() + "/Run- 2.png"), "second");
  const auto* call = rig.host.last("shareImage");
  EXPECT_EQ(str(findKey(call->args, "path")), (rig.shareDir() + "/Run- 2.png").toStdString());
  EXPECT_EQ(str(findKey(call->args, "text")), "text");
  EXPECT_EQ(str(findKey(call->args, "title")), "title");
  // The rectangle passed to shareImage is not forwarded to this host.
  EXPECT_EQ(findKey(call->args, "anchor"), nullptr);

  // The image is written before the host is asked, so after a refusal the new file is still there
  // while the caller gets false.
  rig.host.fail("shareImage", "no sheet");
  EXPECT_FALSE(await(rig.channel().shareImage("third", "", "", "")));
  EXPECT_EQ(rig.logCount("shareImage failed: no sheet"), 1);
  EXPECT_TRUE(QFile::exists(rig.shareDir() + "/Velmora.png")) << "an empty name becomes Velmora";
}

// Links planted at or inside the share folder: the folder is refused or the link removed,
// and whatever they point at is never touched.
TEST(MeterChannelTest, TheShareFolderNeverFollowsALink) {
  MeterRig rig;
  rig.host.answer("shareImage", true);
  rig.make();
  const QString victim = rig.dir.filePath("victim");
  QDir().mkpath(victim + "/inner");
  QFile f(victim + "/inner/keep.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("mine");
  f.close();
  // Reads by the real path and not through a link, so the answer does not depend on what happens
  // to the links.
  auto victimIntact = [&] { return readFile(victim + "/inner/keep.txt") == "mine"; };

  // The share folder itself is a link to the victim.
  QDir().mkpath(QFileInfo(rig.shareDir()).absolutePath());
  // QFile::link fails when something already has that name, so the link is put in place before any
  // share has created the folder.
  ASSERT_TRUE(QFile::link(victim, rig.shareDir()));
  EXPECT_THROW(await(rig.channel().shareImage("png", "Run", "", "")), std::runtime_error);
  EXPECT_TRUE(victimIntact());
  EXPECT_FALSE(QFile::exists(victim + "/Run.png")) << "nothing written through the link";
  // The refusal comes before the host is told anything, so it is not handed a path that leads
  // through the link.
  EXPECT_EQ(rig.host.count("shareImage"), 0u);

  // Its parent is the link.
  ASSERT_TRUE(QFile::remove(rig.shareDir()));
  // With the link gone, the same check is repeated one level up: a real folder reached through a
  // linked parent is just as wrong.
  const QString parent = QFileInfo(rig.shareDir()).absolutePath();
  ASSERT_TRUE(QDir(parent).removeRecursively());
  QDir().mkpath(victim + "/share");
  ASSERT_TRUE(QFile::link(victim, parent));
  EXPECT_THROW(await(rig.channel().shareImage("png", "Run", "", "")), std::runtime_error);
  EXPECT_TRUE(victimIntact());
  // Removing the link deletes only the link. The next share then has to create both the parent and
  // the folder itself.
  ASSERT_TRUE(QFile::remove(parent));

  // A link to a folder and a link to a file inside the share folder go; their targets stay.
  EXPECT_TRUE(await(rig.channel().shareImage("first", "Run", "", "")));
  // Clearing the folder must delete this entry as a link. A recursive delete that walked into it
  // would remove keep.txt.
  ASSERT_TRUE(QFile::link(victim + "/inner", rig.shareDir() + "/dirlink"));
  ASSERT_TRUE(QFile::link(victim + "/inner/keep.txt", rig.shareDir() + "/filelink"));
  EXPECT_TRUE(await(rig.channel().shareImage("second", "Run", "", "")));
  // QDir::System also lists links whose target is missing, so a broken link cannot hide from the
  // check.
  EXPECT_EQ(QDir(rig.shareDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"Run.png"});
  EXPECT_TRUE(victimIntact());
}

TEST(MeterChannelTest, TheShareFolderIsPrivateToTheUser) {
  MeterRig rig;
  rig.host.answer("shareImage", true);
  rig.make();
  EXPECT_TRUE(await(rig.channel().shareImage("first", "Run", "", "")));
  // Only the bits for group and others are compared; what the owner may do is left out.
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  const QString parent = QFileInfo(rig.shareDir()).absolutePath();
  for (const QString& dir : {parent, rig.shareDir()})
    EXPECT_EQ(QFile::permissions(dir) & others, QFile::Permissions()) << dir.toStdString();
  // A folder of ours that others were let into is closed again before use.
  QFile::setPermissions(rig.shareDir(), QFile::permissions(rig.shareDir()) | QFile::WriteOther | QFile::ReadOther);
  EXPECT_TRUE(await(rig.channel().shareImage("second", "Run", "", "")));
  EXPECT_EQ(QFile::permissions(rig.shareDir()) & others, QFile::Permissions());
  // A file where the folder should be is refused.
  ASSERT_TRUE(QDir(rig.shareDir()).removeRecursively());
  // An ordinary file now has the folder's name. It is neither deleted nor replaced: the share
  // fails instead.
  QFile plain(rig.shareDir());
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_THROW(await(rig.channel().shareImage("third", "Run", "", "")), std::runtime_error);
}

TEST(MeterChannelTest, TextCopyLoginDeviceInfoAndLogs) {
  MeterRig rig;
  rig.host.answer("shareText", true);
  // Answers true only if a width arrived, so the result of copyImage below also shows that the
  // size was passed on.
  rig.host.answerWith("copyImage",
                      [](const MethodCall& c) { return EncodableValue(findKey(c.arguments, "width") != nullptr); });
  rig.host.answer("getLaunchAtLogin", true);
  rig.host.fail("setLaunchAtLogin", "registry locked");
  rig.make();
  EXPECT_TRUE(await(rig.channel().shareText("hello", QRectF(0, 0, 1, 1))));
  EXPECT_EQ(str(findKey(rig.host.last("shareText")->args, "text")), "hello");
  EXPECT_EQ(findKey(rig.host.last("shareText")->args, "subject"), nullptr) << "only text and title go to the host";
  EXPECT_TRUE(await(rig.channel().copyImage("png", "rgba", 2, 3)));
  EXPECT_EQ(*findKey(rig.host.last("copyImage")->args, "height"), EncodableValue(3));

  EXPECT_TRUE(await(rig.channel().launchAtLogin()));
  // The request was for false, but setting it fails and the host still reports true. The caller
  // gets the state that holds, not the one it asked for.
  EXPECT_TRUE(await(rig.channel().setLaunchAtLogin(false))) << "the state read back";
  EXPECT_EQ(rig.logCount("setLaunchAtLogin failed: registry locked"), 1);

  const QVariantMap info = await(rig.channel().deviceInfo());
  EXPECT_EQ(info.value("meterRunning").toBool(), true);
  // The setting is on by default, but the host has not reported the speed as shown.
  EXPECT_EQ(info.value("taskbarMeter").toString(), "on, not shown");
  EXPECT_EQ(info.value("launchAtLogin").toBool(), true);
  EXPECT_FALSE(info.value("appVersion").toString().isEmpty());
  EXPECT_TRUE(info.contains("appBuild"));
  EXPECT_FALSE(info.value("desktop").toString().isEmpty());

  const QString logs = await(rig.channel().nativeLogs());
  EXPECT_TRUE(logs.contains("Meter started (tray on)"));
  // Entries are joined by single line breaks, so the pieces match the entries as long as no entry
  // contains a line break itself.
  EXPECT_EQ(logs.split('\n').size(), int(rig.meter->nativeLog().lines().size()));
}

TEST(MeterChannelTest, NetworkTypeAndMobileData) {
  MeterRig rig;
  rig.host.silence("getInterfaces");
  rig.make();
  EXPECT_EQ(await(rig.channel().networkType()), "other") << "before the first good reading";
  // Type 243 is the mobile kind and 6 is Ethernet; both rows are present.
  rig.host.setInterfaces({{1, 243, 0, 0}, {2, 6, 0, 0}}, 1);
  rig.tick();
  EXPECT_EQ(await(rig.channel().networkType()), "mobile");
  rig.host.silence("getInterfaces");
  rig.tick();
  EXPECT_EQ(await(rig.channel().networkType()), "mobile") << "the last kind word known";

  // Asked once per run: two calls, one meter API call.
  auto first = rig.channel().hasMobileData();
  auto second = rig.channel().hasMobileData();
  EXPECT_TRUE(await(std::move(first)));
  EXPECT_TRUE(await(std::move(second)));
  rig.host.setInterfaces({{2, 6, 0, 0}}, 2);
  rig.tick();
  EXPECT_TRUE(await(rig.channel().hasMobileData())) << "the first answer stays for the run";
  // The meter itself follows the current interfaces and now says no. It is the channel that keeps
  // the first answer.
  EXPECT_EQ(rig.meter->hasMobileInterface(), false);
}

// Two engines, each given its own meter: what each engine makes reaches that engine's meter
// only, also when the object asks before it is complete; an object no engine made, or one
// whose meter has gone, reaches none.
TEST(MeterChannelTest, ObjectsOfAnEngineReachTheMeterGivenToThatEngine) {
  // Members are destroyed in reverse order: the QML object first, then the engine that made it,
  // then the rig with the meter.
  struct Side {
    MeterRig rig;
    QQmlEngine engine;
    std::unique_ptr<QObject> link;
  };
  Side sides[2];
  // The two sides differ in both the login answer and the bytes received, so an answer from the
  // wrong meter cannot pass by chance.
  const bool launches[2] = {true, false};
  const int64_t received[2] = {1000, 2000};
  for (int i = 0; i < 2; ++i) {
    Side& s = sides[i];
    s.rig.host.answer("getLaunchAtLogin", launches[i]);
    s.rig.make();
    s.rig.meter->store().add(QStringLiteral("2026-03-07"), received[i], 0, 0, 0);
    // Done before the object is created, because the object may already ask for its meter while it
    // is being built.
    MeterChannel::provide(&s.engine, s.rig.meter.get());
    s.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent c(&s.engine);
    c.setData("import Velmora\nMeterSettingsLink {}\n", QUrl(QStringLiteral("qrc:/test/Link.qml")));
    // QQmlComponent::create leaves ownership with the caller, so the object is held by the unique
    // pointer and not by the engine.
    s.link.reset(c.create());
    ASSERT_NE(s.link, nullptr) << c.errorString().toStdString();
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* link = qobject_cast<MeterSettingsLink*>(sides[i].link.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(await(link->launchAtLogin()), launches[i]) << "the link asked another engine's meter";
    const MeterChannel channel = MeterChannel::of(link);
    EXPECT_EQ(channel.meter(), sides[i].rig.meter.get());
    EXPECT_EQ(await(channel.today()).wifiRx, received[i]);
  }
  QObject loose;
  EXPECT_EQ(MeterChannel::of(&loose).meter(), nullptr) << "made by no engine";
  QObject* second = sides[1].link.get();
  // Only the meter goes, while its engine and object live on. The lookup has to notice this and
  // return null instead of a dangling pointer, and the other engine must not be affected.
  sides[1].rig.meter.reset();
  EXPECT_EQ(MeterChannel::of(second).meter(), nullptr) << "the engine still handed out a meter that is gone";
  EXPECT_EQ(MeterChannel::of(sides[0].link.get()).meter(), sides[0].rig.meter.get());
}

}  // namespace
