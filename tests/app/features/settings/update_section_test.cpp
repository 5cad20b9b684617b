// The update section: the last check in words, the status card for each state of the update
// checker, and the section reading a checker through its property names (or none at all).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariantMap>

#include "features/settings/update_section.h"

using namespace vlm::app;

namespace {

// A fixed present moment, so that every age below is exact whenever the test runs.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 0, 0));

TEST(UpdateAgoTest, WholeUnitsRoundedDown) {
  // The words go by elapsed time, not by calendar date. 23 h 59 min before 14:00 is already the
  // previous day, yet it reads "23 h ago"; "yesterday" covers 24 h up to just under 48 h, and
  // whole days are counted from there.
  const struct {
    qint64 secondsAgo;
    const char* text;
  } cases[] = {
      {0, "just now"},
      {59, "just now"},
      {-3600, "just now"},  // a time in the future
      {60, "1 min ago"},
      {59 * 60 + 59, "59 min ago"},
      {3600, "1 h ago"},
      {119 * 60, "1 h ago"},
      {23 * 3600 + 59 * 60, "23 h ago"},
      {24 * 3600, "yesterday"},
      {25 * 3600, "yesterday"},
      {47 * 3600, "yesterday"},
      {48 * 3600, "2 days ago"},
      {30 * 86400, "30 days ago"},
  };
  for (const auto& c : cases) {
    // A negative age puts the check after kNow, as when the system clock has been set back.
    EXPECT_EQ(updateAgo(kNow.addSecs(-c.secondsAgo), kNow), c.text) << c.secondsAgo << " s ago";
  }
  EXPECT_EQ(updateAgo(std::nullopt, kNow), "never");
}

TEST(UpdateCardTest, EachStatusHasItsTitleDetailAndControl) {
  using C = UpdateCard::Control;
  // One set of facts serves all the cards; only the status changes from row to row, so each
  // difference in the text comes from the status alone.
  UpdateFacts f;
  f.latestName = "1.2.3 (build 41)";
  f.currentName = "1.2.3 (build 40)";
  // 25 hours ago, which the cards word as "yesterday".
  f.lastChecked = kNow.addSecs(-25 * 3600);
  // With these three facts all true, the Available card offers to install and restart.
  f.installer = true;
  f.latestHasBuild = true;
  f.latestHasPackage = true;
  // The percentage is cut, not rounded: 0.999 shows as 99%, so 100% doesn't appear before the
  // download is complete.
  f.installProgress = 0.999;

  const struct {
    UpdateState status;
    const char* title;
    const char* detail;
    C control;
    bool highlighted;
  } cases[] = {
      {UpdateState::Checking, "Checking for updates…", "Contacting the website", C::Spinner, false},
      {UpdateState::Available, "Version 1.2.3 (build 41) is available",
       "You have 1.2.3 (build 40). Click Update to install it and restart Velmora.", C::Update, true},
      {UpdateState::Installing, "Downloading version 1.2.3 (build 41)…", "99% · Velmora restarts when it’s installed",
       C::Progress, true},
      {UpdateState::UpToDate, "You’re up to date", "Checked yesterday", C::CheckNow, false},
      {UpdateState::Error, "Update check unavailable", "Will retry automatically · last checked yesterday", C::CheckNow,
       false},
      {UpdateState::Idle, "Check for updates", "Checked automatically once a week · last yesterday", C::CheckNow,
       false},
  };
  for (const auto& c : cases) {
    f.status = c.status;
    const UpdateCard card = updateCard(f, kNow);
    EXPECT_EQ(card.title, c.title);
    EXPECT_EQ(card.detail, c.detail) << c.title;
    EXPECT_EQ(card.control, c.control) << c.title;
    EXPECT_EQ(card.highlighted, c.highlighted) << c.title;
  }
}

TEST(UpdateCardTest, AvailableNamesWhatUpdateWillDo) {
  UpdateFacts f;
  f.status = UpdateState::Available;
  f.latestName = "2.0.0";
  f.currentName = "1.9.9";
  // Installing in place needs all three facts. Each later row clears just one of them, and that
  // alone turns the action into opening the download page.
  const struct {
    bool installer, build, package;
    const char* action;
  } cases[] = {{true, true, true, "install it and restart Velmora"},
               {false, true, true, "open the download page"},  // a portable copy
               {true, false, true, "open the download page"},
               {true, true, false, "open the download page"}};
  for (const auto& c : cases) {
    f.installer = c.installer;
    f.latestHasBuild = c.build;
    f.latestHasPackage = c.package;
    EXPECT_EQ(updateCard(f, kNow).detail, QStringLiteral("You have 1.9.9. Click Update to %1.").arg(c.action));
  }
  // The facts still hold the last row's values, with no package, so the action remains the
  // download page. The error takes the place of the sentence about the current version.
  f.installError = QStringLiteral("The download was damaged");
  EXPECT_EQ(updateCard(f, kNow).detail,
            "The update couldn’t be installed: The download was damaged. Click Update to open the download page.");
}

// A stand-in with the checker's property names and signals.
class FakeChecker : public QObject {
  Q_OBJECT
  Q_PROPERTY(int status MEMBER status NOTIFY changed)
  Q_PROPERTY(QString currentVersion MEMBER currentVersion NOTIFY changed)
  Q_PROPERTY(QString currentName MEMBER currentName NOTIFY changed)
  Q_PROPERTY(QString latestName MEMBER latestName NOTIFY changed)
  Q_PROPERTY(QVariant latest MEMBER latest NOTIFY changed)
  Q_PROPERTY(QVariant lastChecked MEMBER lastChecked NOTIFY changed)
  Q_PROPERTY(bool installer MEMBER installer CONSTANT)
  Q_PROPERTY(double installProgress MEMBER installProgress NOTIFY installProgressChanged)
  Q_PROPERTY(QVariant installError MEMBER installError NOTIFY changed)
 public:
  // The status travels as a plain number. The test below relies on 2 being up to date, 3 available
  // and 4 installing.
  int status = 0;
  QString currentVersion, currentName, latestName;
  // Variants, because each of these can be absent, which a plain string or date could not tell
  // apart from a value.
  QVariant latest, lastChecked, installError;
  bool installer = false;
  double installProgress = 0;
  int checks = 0;
  // Starts as true, so that a false can only come from a call to check.
  bool lastSilent = true;
  Q_INVOKABLE void check(bool silent) {
    ++checks;
    lastSilent = silent;
  }
 Q_SIGNALS:
  void changed();
  // Progress has its own signal, so a download can report it without announcing the other
  // properties.
  void installProgressChanged();
};

TEST(UpdateSectionModelTest, WithoutACheckerTheSectionIsIdle) {
  UpdateSectionModel m;
  m.setClock([] { return kNow; });
  // The ellipsis stands in for a version that no checker has given yet.
  EXPECT_EQ(m.versionText(), "Version …");
  EXPECT_EQ(m.title(), "Check for updates");
  EXPECT_EQ(m.detail(), "Checked automatically once a week · last never");
  EXPECT_EQ(m.control(), "check");
  m.checkNow();  // nothing to ask: no crash
}

TEST(UpdateSectionModelTest, FollowsTheCheckerThroughItsPropertyNames) {
  FakeChecker c;
  UpdateSectionModel m;
  m.setClock([] { return kNow; });
  m.setChecker(&c);
  // Created after setChecker, so it counts only the signals that follow from the checker's own
  // changes.
  QSignalSpy changed(&m, &UpdateSectionModel::changed);

  // Writing the members directly emits nothing. All the facts are set first and a single changed()
  // then announces them together.
  c.currentVersion = "1.2.3";
  c.currentName = "1.2.3 (build 40)";
  c.latestName = "1.2.3 (build 41)";
  // The package is absent and installer is still false, so the detail below has to offer the
  // download page.
  c.latest = QVariantMap{{"version", "1.2.3"}, {"url", "https://x/"}, {"build", 41}, {"hasPackage", false}};
  c.lastChecked = kNow.addSecs(-600);
  // This must count as no error, or the detail would begin with the failed install message.
  c.installError = QVariant::fromValue(nullptr);  // how the checker hands QML an absent value
  c.status = 3;
  Q_EMIT c.changed();
  // At least one, since the number of signals the section sends for one change is not fixed here.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(m.versionText(), "Version 1.2.3");
  EXPECT_EQ(m.title(), "Version 1.2.3 (build 41) is available");
  EXPECT_EQ(m.detail(), "You have 1.2.3 (build 40). Click Update to open the download page.");
  EXPECT_EQ(m.control(), "update");
  EXPECT_TRUE(m.highlighted());

  c.status = 4;
  c.installProgress = 0.42;
  // Only the progress signal is sent, although the status changed as well; the section must show
  // both from the checker's current values.
  Q_EMIT c.installProgressChanged();
  EXPECT_EQ(m.detail(), "42% · Velmora restarts when it’s installed");
  EXPECT_EQ(m.control(), "progress");
  EXPECT_DOUBLE_EQ(m.progress(), 0.42);

  c.status = 2;
  // A variant holding a null pointer is still valid, so testing isValid alone would not recognise
  // it as absent.
  c.lastChecked = QVariant::fromValue(nullptr);  // never checked
  Q_EMIT c.changed();
  EXPECT_EQ(m.detail(), "Checked never");

  m.checkNow();
  // Exactly one: neither attaching the checker nor its signals may start a check.
  EXPECT_EQ(c.checks, 1);
  EXPECT_FALSE(c.lastSilent) << "Check now is a visible check";
}

}  // namespace

#include "update_section_test.moc"
