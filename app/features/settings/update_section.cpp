/*
 * Turns the update checker's properties into the words, control and look of the update card.
 * facts() copies the properties into a plain struct, and updateCard() maps that struct and a given
 * time to a card without touching the checker. The model's getters run this chain anew at each
 * read and cache nothing, so a single changed() signal is enough to refresh them all. setChecker()
 * ties the checker's own notify signals to that signal through refresh().
 */
#include "features/settings/update_section.h"

#include <QMetaProperty>
#include <cmath>

namespace vlm::app {

// Picks the largest unit that has reached one: 7199 s is 119 min but 1 h, so "1 h ago".
// "yesterday" means 24 to 48 hours have passed, whatever the calendar says: 90000 s is 25 h, so
// days is 1.
QString updateAgo(const std::optional<QDateTime>& when, const QDateTime& now) {
  if (!when || !when->isValid()) return QStringLiteral("never");
  const qint64 seconds = when->secsTo(now);
  // Whole units, rounded towards zero; a time in the future counts as now.
  const qint64 minutes = seconds / 60, hours = seconds / 3600, days = seconds / 86400;
  if (minutes < 1) return QStringLiteral("just now");
  if (hours < 1) return QStringLiteral("%1 min ago").arg(minutes);
  if (days < 1) return QStringLiteral("%1 h ago").arg(hours);
  if (days == 1) return QStringLiteral("yesterday");
  return QStringLiteral("%1 days ago").arg(days);
}

UpdateCard updateCard(const UpdateFacts& f, const QDateTime& now) {
  UpdateCard c;
  const QString ago = updateAgo(f.lastChecked, now);
  switch (f.status) {
    case UpdateState::Checking:
      c = {QStringLiteral("Checking for updates…"), QStringLiteral("Contacting the website"),
           UpdateCard::Control::Spinner, false};
      break;
    case UpdateState::Available: {
      c.title = QStringLiteral("Version %1 is available").arg(f.latestName);
      // The error replaces only the detail text; the Update button and the highlight are set below
      // for both cases.
      if (f.installError) {
        c.detail = QStringLiteral("The update couldn’t be installed: %1. Click Update to open the download page.")
                       .arg(*f.installError);
      } else {
        // The same cases in which "Update" opens a page rather than installing.
        const bool opensPage = !f.installer || !f.latestHasPackage || !f.latestHasBuild;
        // Both values go in through one arg() call, so a percent sign inside the version name is
        // not taken for a placeholder.
        c.detail = QStringLiteral("You have %1. Click Update to %2.")
                       .arg(f.currentName, opensPage ? QStringLiteral("open the download page")
                                                     : QStringLiteral("install it and restart Velmora"));
      }
      c.control = UpdateCard::Control::Update;
      c.highlighted = true;
      break;
    }
    case UpdateState::Installing:
      c.title = QStringLiteral("Downloading version %1…").arg(f.latestName);
      // Rounded down, so 0.999 shows 99% and 100% appears only at full progress; values outside 0
      // to 1 are clamped first.
      c.detail = QStringLiteral("%1% · Velmora restarts when it’s installed")
                     .arg(int(std::floor(std::clamp(f.installProgress, 0.0, 1.0) * 100)));
      c.control = UpdateCard::Control::Progress;
      c.highlighted = true;
      break;
    case UpdateState::UpToDate:
      c = {QStringLiteral("You’re up to date"), QStringLiteral("Checked ") + ago, UpdateCard::Control::CheckNow, false};
      break;
    case UpdateState::Error:
      c = {QStringLiteral("Update check unavailable"), QStringLiteral("Will retry automatically · last checked ") + ago,
           UpdateCard::Control::CheckNow, false};
      break;
    case UpdateState::Idle:
      c = {QStringLiteral("Check for updates"), QStringLiteral("Checked automatically once a week · last ") + ago,
           UpdateCard::Control::CheckNow, false};
      break;
  }
  return c;
}

UpdateSectionModel::UpdateSectionModel(QObject* parent)
    : QObject(parent), now_([] { return QDateTime::currentDateTime(); }) {}

void UpdateSectionModel::setChecker(QObject* checker) {
  if (checker == checker_) return;
  if (checker_) disconnect(checker_, nullptr, this, nullptr);
  checker_ = checker;
  if (checker) {
    // Follow every notifying property of the checker, whatever its signals are called.
    const QMetaObject* mo = checker->metaObject();
    // Looked up by its signature, so refresh() must keep this name and stay invokable, or the
    // connections below find no slot.
    const QMetaMethod refreshSlot = metaObject()->method(metaObject()->indexOfMethod("refresh()"));
    // Starting at the offset leaves out inherited properties, such as QObject's objectName.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
      const QMetaProperty p = mo->property(i);
      // Several properties may share one notify signal; the unique connection makes such a signal
      // run refresh() once and not once per property.
      if (p.hasNotifySignal()) connect(checker, p.notifySignal(), this, refreshSlot, Qt::UniqueConnection);
    }
    // QPointers are already cleared when destroyed is emitted, so the bindings then read the idle
    // card.
    connect(checker, &QObject::destroyed, this, &UpdateSectionModel::changed);
  }
  Q_EMIT checkerChanged();
  Q_EMIT changed();
}

namespace {
std::optional<QString> optionalText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
}  // namespace

// Properties are read by name. One the checker lacks gives an invalid variant, which converts to
// 0, false or an empty text, so the defaults hold.
UpdateFacts UpdateSectionModel::facts() const {
  UpdateFacts f;
  QObject* c = checker_;
  if (!c) return f;
  const int status = c->property("status").toInt();
  // The range check keeps the cast within the enumerators: a status of 7 reads as Idle.
  f.status = status >= 0 && status <= 5 ? UpdateState(status) : UpdateState::Idle;
  f.latestName = c->property("latestName").toString();
  f.currentName = c->property("currentName").toString();
  f.currentVersion = c->property("currentVersion").toString();
  f.installError = optionalText(c->property("installError"));
  f.installer = c->property("installer").toBool();
  // With no known release the map is empty, so both flags are false and the card says that Update
  // opens the download page.
  const QVariantMap latest = c->property("latest").toMap();
  const QVariant build = latest.value(QStringLiteral("build"));
  f.latestHasBuild = build.isValid() && !build.isNull();
  f.latestHasPackage = latest.value(QStringLiteral("hasPackage")).toBool();
  f.installProgress = c->property("installProgress").toDouble();
  const QVariant checked = c->property("lastChecked");
  if (checked.isValid() && !checked.isNull() && checked.toDateTime().isValid()) f.lastChecked = checked.toDateTime();
  return f;
}

UpdateCard UpdateSectionModel::card() const { return updateCard(facts(), now_()); }

QString UpdateSectionModel::versionText() const {
  const QString v = facts().currentVersion;
  return QStringLiteral("Version ") + (v.isEmpty() ? QStringLiteral("…") : v);
}

// These words are what QML compares against, so they must change together with it. CheckNow leaves
// the switch and shares the final return.
QString UpdateSectionModel::control() const {
  switch (card().control) {
    case UpdateCard::Control::Spinner:
      return QStringLiteral("spinner");
    case UpdateCard::Control::Update:
      return QStringLiteral("update");
    case UpdateCard::Control::Progress:
      return QStringLiteral("progress");
    case UpdateCard::Control::CheckNow:
      break;
  }
  return QStringLiteral("check");
}

// The call goes by name, so the checker needs an invokable check(bool); it runs within this call.
void UpdateSectionModel::checkNow() {
  if (!checker_) return;
  QMetaObject::invokeMethod(checker_, "check", Qt::DirectConnection, Q_ARG(bool, false));
}

}  // namespace vlm::app
