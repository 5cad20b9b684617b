/*
 * Holds what the usage page shows: the chosen query, its buckets, and the figures, bars and labels
 * computed from them on demand. A change of period or a timer tick ends in load(), which waits for
 * the meter's rows, sorts them into buckets and then signals the change. Loads may overlap; a
 * running number lets only the latest one write to the page. A quiet load refreshes behind the
 * shown figures, any other shows the loading state. start() takes effect once, and the timer runs
 * only while the page is active.
 */
#include "features/usage/usage_screen_state.h"

#include <QGuiApplication>
#include <QSet>
#include <algorithm>
#include <utility>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/format.h"
#include "core/notifying_set.h"

namespace vlm::app {

namespace {

UsageScreenState::Options withDefaults(UsageScreenState::Options o) {
  if (!o.now) o.now = [] { return QDateTime::currentDateTime(); };
  return o;
}

// Keeps a number and its unit together in a line that may wrap.
QString noBreak(QString s) { return s.replace(QLatin1Char(' '), QChar(0x00A0)); }

}  // namespace

UsageScreenState::UsageScreenState(QObject* parent) : UsageScreenState(Options{}, parent) {}

UsageScreenState::UsageScreenState(Options options, QObject* parent)
    : QObject(parent), options_(withDefaults(std::move(options))), query_([this] {
        // query_ is built from options_.now, so options_ must be declared before it in the class.
        const QDate today = options_.now().date();
        return UsageQuery(today, UsagePeriod::Week, today);
      }()) {
  timer_.setInterval(options_.refreshEvery);
  connect(&timer_, &QTimer::timeout, this, &UsageScreenState::refresh);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    lifecycle_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive && active_) refresh();
    });
  }
}

// A waiting coroutine holds its own copy of alive_ and checks it on waking, so clearing the flag
// stops it before it touches the destroyed page.
UsageScreenState::~UsageScreenState() {
  *alive_ = false;
  disconnect(lifecycle_);
  timer_.stop();
}

QDateTime UsageScreenState::now() const { return options_.now(); }

// Fills only what the constructor's options left out. It is called again before each use, so
// start() also works without componentComplete().
void UsageScreenState::useEngineMeter() {
  if (options_.loader && options_.hasMobile) return;
  const MeterChannel meter = MeterChannel::of(this);
  if (!options_.loader) options_.loader = [meter](QDate first, QDate last) { return meter.usage(first, last); };
  if (!options_.hasMobile) options_.hasMobile = [meter] { return meter.hasMobileData(); };
}

void UsageScreenState::componentComplete() {
  useEngineMeter();
  start();
}

void UsageScreenState::start() {
  if (started_) return;
  started_ = true;
  loadDetached(false);
  runDetached(askMobile());
  // When setActive() came first, it has already set up the timer. Passing true skips the refresh,
  // since the load above is already under way.
  if (!attached_) {
    attached_ = true;
    visibilityChanged(true);
  }
}

QCoro::Task<> UsageScreenState::askMobile() {
  auto alive = alive_;
  useEngineMeter();
  // The copy keeps the function's captures alive in this coroutine while the task runs, even when
  // the page and options_ are gone.
  auto ask = options_.hasMobile;
  auto task = ask();
  const bool answer = co_await task;
  if (!*alive || answer == hasMobile_) co_return;
  hasMobile_ = answer;
  Q_EMIT figuresChanged();
}

void UsageScreenState::setActive(bool active) {
  const bool first = !attached_;
  attached_ = true;
  if (active == active_ && !first) return;
  active_ = active;
  Q_EMIT activeChanged();
  visibilityChanged(first);
}

// A hidden page has no ticks; one shown again refreshes at once instead of waiting for the next.
void UsageScreenState::visibilityChanged(bool initial) {
  timer_.stop();
  if (active_) timer_.start();
  if (!initial && active_) refresh();
}

void UsageScreenState::loadDetached(bool quiet) { runDetached(load(quiet)); }

QCoro::Task<> UsageScreenState::load(bool quiet) {
  // If load 4 is still waiting when load 5 starts, 4 finds loadSeq_ at 5 on waking and drops its
  // rows, whichever ends first.
  const int seq = ++loadSeq_;
  if (!quiet) setLoading(true);
  auto alive = alive_;
  const UsageQuery query = query_;
  const DateRange range = query.range();
  useEngineMeter();
  auto loader = options_.loader;
  auto rowsTask = loader(range.first, range.last);
  UsageBuckets fresh;
  try {
    const QList<DailyUsage> rows = co_await rowsTask;
    if (!*alive || seq != loadSeq_) co_return;  // a later load owns the page
    QStringList notDays;
    fresh = bucketize(rows, query, &notDays);
    logSkippedDays(notDays);
  } catch (...) {
    // buckets_ is untouched here, so the figures of the last good load stay; the error goes on to
    // runDetached().
    if (*alive && seq == loadSeq_) setFailed(true);
    throw;
  }
  // The selection is an index: a month growing from 10 to 11 days clears it, as does a load that
  // is not quiet. This must be worked out before buckets_ is replaced.
  const bool keepSelection = quiet && fresh.size() == buckets_.size();
  buckets_ = std::move(fresh);
  setFailed(false);
  setLoading(false);
  if (!keepSelection) setSelected(-1);
  Q_EMIT bucketsChanged();
  Q_EMIT figuresChanged();
}

void UsageScreenState::logSkippedDays(const QStringList& notDays) {
  // Once per process and day text: the page reloads every minute and the log keeps few lines.
  static QSet<QString> logged;
  for (const QString& text : notDays) {
    if (logged.contains(text)) continue;
    logged.insert(text);
    AppLog::instance().w(QStringLiteral("Usage: \"%1\" is not a day; that entry is skipped").arg(text));
  }
}

void UsageScreenState::setLoading(bool on) { setNotifying(this, loading_, on, &UsageScreenState::loadingChanged); }

void UsageScreenState::setFailed(bool on) { setNotifying(this, failed_, on, &UsageScreenState::failedChanged); }

void UsageScreenState::setSelected(int index) {
  setNotifying(this, selected_, index, &UsageScreenState::selectedChanged);
}

// The title changes at once, while buckets_ keeps the old period's figures until the load ends.
void UsageScreenState::setQuery(const UsageQuery& q) {
  query_ = q;
  Q_EMIT queryChanged();
  Q_EMIT figuresChanged();  // the average's label follows the grouping
  loadDetached(false);
}

// QML hands any number to an enumeration: one outside it reads as the nearest (filter), the
// chart (view) or nothing (period).
void UsageScreenState::setFilter(NetFilter filter) {
  const NetFilter f = NetFilter(std::clamp(int(filter), int(NetFilter::All), int(NetFilter::Wifi)));
  if (setNotifying(this, filter_, f, &UsageScreenState::filterChanged)) Q_EMIT figuresChanged();
}

void UsageScreenState::setView(UsageView view) {
  const UsageView v = view == UsageView::Table ? UsageView::Table : UsageView::Chart;
  setNotifying(this, view_, v, &UsageScreenState::viewChanged);
}

void UsageScreenState::choosePeriod(UsagePeriod period) {
  // Relies on the enumeration's order. Custom is refused because it needs dates, which
  // applyCustom() brings.
  if (int(period) < int(UsagePeriod::Week) || int(period) > int(UsagePeriod::Year)) return;
  setQuery(query_.withPeriod(period));
}

void UsageScreenState::step(int direction) {
  if (query_.period() == UsagePeriod::Custom) return;
  if (direction > 0 && !query_.canGoNext()) return;
  setQuery(query_.step(direction > 0 ? 1 : -1));
}

void UsageScreenState::applyCustom(QDate first, QDate last) {
  if (!first.isValid() || !last.isValid()) return;
  if (last < first) std::swap(first, last);
  setQuery(query_.withCustom({first, last}));
}

void UsageScreenState::applyCustomDays(const QString& first, const QString& last) {
  // A text that is not a date parses to an invalid QDate, and applyCustom() then leaves the query
  // alone.
  applyCustom(parseDayKey(first), parseDayKey(last));
}

void UsageScreenState::select(int index) { setSelected(index == selected_ ? -1 : index); }

void UsageScreenState::reload() { loadDetached(false); }

void UsageScreenState::refresh() {
  const UsageQuery rolled = query_.rolledTo(now());
  if (!(rolled == query_)) {
    // Set directly, as setQuery() would start a load that clears the selection and shows the
    // loading state.
    query_ = rolled;
    Q_EMIT queryChanged();
  }
  loadDetached(true);
}

// Mobile traffic in the shown buckets splits the figures even when the meter reports no mobile
// data.
bool UsageScreenState::split() const { return hasMobile_ || mobileSum() > 0; }

namespace {
// The sum of one figure of every bucket (counts as doubles: QML's numbers).
template <class Figure>
double sumOf(const UsageBuckets& buckets, Figure figure) {
  double s = 0;
  for (const UsageBucket& b : buckets) s += double(figure(b));
  return s;
}
}  // namespace

double UsageScreenState::mobileSum() const {
  return sumOf(buckets_, [](const UsageBucket& b) { return b.total(NetFilter::Mobile); });
}

double UsageScreenState::wifiSum() const {
  return sumOf(buckets_, [](const UsageBucket& b) { return b.total(NetFilter::Wifi); });
}

double UsageScreenState::receivedSum() const {
  return sumOf(buckets_, [f = effectiveFilter()](const UsageBucket& b) { return b.received(f); });
}

double UsageScreenState::sentSum() const {
  return sumOf(buckets_, [f = effectiveFilter()](const UsageBucket& b) { return b.sent(f); });
}

double UsageScreenState::total() const {
  return sumOf(buckets_, [f = effectiveFilter()](const UsageBucket& b) { return b.total(f); });
}

QString UsageScreenState::averageLabel() const {
  return query_.groupByMonth() ? QStringLiteral("Monthly average") : QStringLiteral("Daily average");
}

QString UsageScreenState::headline() const {
  if (allEmpty()) return QStringLiteral("No usage recorded in this period");
  if (selected_ < 0 || selected_ >= buckets_.size()) return QStringLiteral("Click a bar for details");
  const UsageBucket& b = buckets_[selected_];
  const NetFilter f = effectiveFilter();
  return b.label() + QStringLiteral("  \u00B7  \u2193\u00A0") + noBreak(formatBytes(double(b.received(f)))) +
         QStringLiteral("  \u2191\u00A0") + noBreak(formatBytes(double(b.sent(f))));
}

QVariantList UsageScreenState::bars() const {
  const NetFilter f = effectiveFilter();
  const bool sp = split();
  const int n = int(buckets_.size());
  // The two parts of each bar, as doubles: a sum of two counts near the largest one would be
  // held there, and the parts would then add up to more than the whole.
  auto parts = [&](const UsageBucket& b) -> std::pair<double, double> {
    if (sp) {
      // The filter blanks the other part, so the tallest bar is measured on the shown traffic
      // alone.
      return {f == NetFilter::Wifi ? 0 : double(b.total(NetFilter::Mobile)),
              f == NetFilter::Mobile ? 0 : double(b.total(NetFilter::Wifi))};
    }
    return {double(b.received(f)), double(b.sent(f))};
  };
  // Starts at 1 so that a period without traffic divides by 1 and gives bars of height 0. Bars of
  // 300 + 100 and 100 + 100 bytes give a top of 400, so fractions of 0.75 and 0.25, then 0.25 and
  // 0.25.
  double top = 1;
  for (const UsageBucket& b : buckets_) {
    const auto [first, second] = parts(b);
    top = std::max(top, first + second);
  }
  // 31 days give a step of 5 and labels on 1, 6, 11 and so on up to 31; with 30 days the last bar
  // is labelled as well, right after 26.
  const int labelStep = n <= 12 ? 1 : (n + 6) / 7;
  const bool week = query_.period() == UsagePeriod::Week;
  QVariantList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const UsageBucket& b = buckets_[i];
    const auto [firstBytes, secondBytes] = parts(b);
    const double first = firstBytes / top, second = secondBytes / top;
    QString axis;
    if (i % labelStep == 0 || i == n - 1) {
      if (week)
        axis = englishDate(b.start, QStringLiteral("ddd")).left(2);
      else if (b.monthly)
        axis = englishDate(b.start, QStringLiteral("MMMM")).left(1);
      else
        axis = QString::number(b.start.day());
    }
    out.push_back(
        QVariantMap{{QStringLiteral("first"), first},
                    {QStringLiteral("second"), second},
                    {QStringLiteral("axis"), axis},
                    {QStringLiteral("tip"), b.label() + QStringLiteral(": ") + formatBytes(double(b.total(f)))}});
  }
  return out;
}

QString UsageScreenState::ringLabel() const {
  // Follows split() as bars() does, but gives both the mobile and the Wi-Fi sum whatever the
  // filter.
  if (split()) {
    return QStringLiteral("Mobile ") + formatBytes(mobileSum()) + QStringLiteral(", Wi\u2011Fi & Ethernet ") +
           formatBytes(wifiSum());
  }
  return QStringLiteral("Download ") + formatBytes(receivedSum()) + QStringLiteral(", upload ") +
         formatBytes(sentSum());
}

}  // namespace vlm::app
