// The support section's actions: the bug report flow (clipboard, message, draft), what a
// failed open says, and the log viewer's report.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "coro_test.h"
#include "core/app_log.h"
#include "features/support/external_links.h"
#include "features/support/support_actions.h"
#include "widgets/toast.h"

using namespace vlm::app;
using vlm::testing::run;

namespace {

const ReportedTime kReported{QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 123)), 0};

class SupportActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    page = new QQuickItem(window.contentItem());
    // The lambda captures the fixture, so TearDown has to replace it before the fixture is
    // destroyed. It reads openerWorks at each call, which lets a test switch to failure after
    // SetUp.
    setUrlOpener([this](const QUrl& url) {
      opened << url.toString(QUrl::FullyEncoded);
      return openerWorks;
    });
    // The toast object is shared by all tests in the process, so a message left by an earlier one
    // must not satisfy a check here.
    Toasts::instance().hide();
  }
  void TearDown() override {
    setUrlOpener({});
    // A test that deletes the page itself must also set the pointer to null; deleting null does
    // nothing.
    delete page;
  }
  // The hooks and sources write to or read from this fixture, so a context must not be used after
  // the test ends.
  ReportContext context() {
    ReportContext c;
    c.runningVersion = "1.4.2";
    c.sources.deviceInfo = []() -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
    c.sources.networkType = []() -> QCoro::Task<QString> { co_return QStringLiteral("wifi"); };
    // The empty line is deliberate: the report is expected to count three native lines here, not
    // four.
    c.sources.nativeLogs = []() -> QCoro::Task<QString> { co_return QStringLiteral("n1\n\nn2\nn3"); };
    c.sources.appLines = [] { return QStringList{"a1", "a2"}; };
    c.sources.now = [] { return kReported; };
    c.hooks.copyText = [this](QString text) -> QCoro::Task<> {
      copied << text;
      co_return;
    };
    c.hooks.showMessage = [this](QString m) { messages << m; };
    return c;
  }

  QQuickWindow window;
  QQuickItem* page = nullptr;
  QStringList opened, copied, messages;
  bool openerWorks = true;
};

TEST_F(SupportActionsTest, CopyLogsOnlyCopiesTheFullTextAndCountsLogLines) {
  run(reportBug(page, "copy", context()));
  ASSERT_EQ(copied.size(), 1);
  // The device info map is empty, so the build number is shown as "?".
  EXPECT_TRUE(copied[0].startsWith("## Velmora bug report\nApp: Velmora 1.4.2 (build ?)\nNetwork: wifi\n"));
  EXPECT_TRUE(copied[0].endsWith("## Native log (3 lines)\nn1\nn2\nn3"));
  // Two app lines plus three native lines give 5.
  EXPECT_EQ(messages, QStringList{"Full log copied (5 lines)"}) << "app and native lines, not header lines";
  EXPECT_TRUE(opened.isEmpty()) << "no mail program opens";
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith("I Bug report started (copy)"));
}

TEST_F(SupportActionsTest, EmailCopiesThenOpensTheDraft) {
  ReportContext c = context();
  run(reportBug(page, "email", c));
  ASSERT_EQ(copied.size(), 1);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].startsWith("mailto:" + BugReport::supportEmail() +
                                   "?subject=Velmora%20bug%20report&body=What%20happened%3F"));
  EXPECT_TRUE(opened[0].contains("Recent%20app%20log%3A%0Aa1%0Aa2"));
}

TEST_F(SupportActionsTest, APageGoneMeanwhileStillGetsTheClipboardButNothingElse) {
  ReportContext c = context();
  // The page is destroyed while the report is still being collected, so reportBug has to notice
  // this after the wait instead of using the pointer it was given. The context stays in a local
  // variable because the coroutine reads its capture from the stored lambda.
  c.sources.nativeLogs = [this]() -> QCoro::Task<QString> {
    delete page;  // the user left the settings page while the meter answered
    page = nullptr;
    co_return QString();
  };
  run(reportBug(page, "email", c));
  EXPECT_EQ(copied.size(), 1);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SupportActionsTest, NoMailProgramSaysWhereToWrite) {
  openerWorks = false;
  run(reportBug(page, "email", context()));
  EXPECT_EQ(Toasts::instance().text(), "No email app found. Write to " + BugReport::supportEmail());
  EXPECT_FALSE(openExternal(page, siteAddress("/support/")));
  EXPECT_EQ(Toasts::instance().text(), "Couldn’t open the browser");
  // Without this the browser message from the previous step would still be showing and the last
  // check would fail.
  Toasts::instance().hide();
  EXPECT_FALSE(openWebPage(nullptr, siteAddress("/privacy/")));
  EXPECT_FALSE(Toasts::instance().showing()) << "no page shown, no message";
}

TEST_F(SupportActionsTest, DonateAndFeatureRequestOpenTheirAddresses) {
  SupportActions actions;
  EXPECT_TRUE(actions.donate(page));
  EXPECT_TRUE(actions.openExternal(page, actions.featureUri()));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], siteAddress("/support/"));
  EXPECT_EQ(opened[1], BugReport::featureUri()) << "the encoded address arrives unchanged";
  EXPECT_TRUE(AppLog::instance().lines().join('\n').contains("I Support me (website)"));
}

TEST_F(SupportActionsTest, LogViewerCollectsOnceAndCopies) {
  LogViewerModel viewer;
  viewer.setPage(page);
  EXPECT_FALSE(viewer.ready());
  int asked = 0;
  ReportContext c = context();
  // The counter is captured by reference and outlives both loads, so it shows whether the second
  // one asked the source again.
  c.sources.deviceInfo = [&asked]() -> QCoro::Task<QVariantMap> {
    ++asked;
    co_return QVariantMap{};
  };
  run(viewer.load(c));
  run(viewer.load(c));
  EXPECT_EQ(asked, 1) << "the viewer collects its report once";
  ASSERT_TRUE(viewer.ready());
  EXPECT_TRUE(viewer.text().startsWith("## Velmora bug report\n"));
  viewer.copy();
  // Nothing here awaits copy(), so the toast serves as the sign that it has finished. A timeout is
  // not checked at this point; the text comparisons below would fail instead.
  vlm::testing::spinUntil([] { return Toasts::instance().showing(); }, 1000);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), viewer.text());
  EXPECT_EQ(Toasts::instance().text(), "Logs copied");
}

}  // namespace
