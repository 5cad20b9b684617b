#pragma once
// UsageScreenState: what the usage page shows and does, apart from its layout. It keeps the
// period, the filter, the view, the buckets of the last applied load and the selected bar;
// loads the meter's rows for the period (the latest load wins); reloads every 60 s while the
// page can be seen and at once when it comes back. UI thread only.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/format.h"
#include "desktop/meter_channel.h"
#include "features/usage/usage_query.h"

namespace vlm::app {

class UsageScreenState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The period.
  Q_PROPERTY(vlm::app::usage_period::UsagePeriod period READ period NOTIFY queryChanged)
  Q_PROPERTY(QString title READ title NOTIFY queryChanged)
  Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY queryChanged)
  Q_PROPERTY(bool groupByMonth READ groupByMonth NOTIFY queryChanged)
  // Days as "yyyy-MM-dd": QML's Date would move them with the time zone.
  Q_PROPERTY(QString rangeFirst READ rangeFirst NOTIFY queryChanged)
  Q_PROPERTY(QString rangeLast READ rangeLast NOTIFY queryChanged)
  Q_PROPERTY(QString today READ today NOTIFY queryChanged)
  Q_PROPERTY(QString earliestPickable READ earliestPickable NOTIFY queryChanged)
  // The user's choices.
  Q_PROPERTY(vlm::app::net_filter::NetFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
  Q_PROPERTY(vlm::app::usage_view::UsageView view READ view WRITE setView NOTIFY viewChanged)
  Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
  // The data and what is worked out from it.
  Q_PROPERTY(QVariant buckets READ bucketsVariant NOTIFY bucketsChanged)
  Q_PROPERTY(int bucketCount READ bucketCount NOTIFY bucketsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  Q_PROPERTY(bool hasMobile READ hasMobile NOTIFY figuresChanged)
  Q_PROPERTY(bool split READ split NOTIFY figuresChanged)
  Q_PROPERTY(vlm::app::net_filter::NetFilter effectiveFilter READ effectiveFilter NOTIFY figuresChanged)
  Q_PROPERTY(double mobileSum READ mobileSum NOTIFY figuresChanged)
  Q_PROPERTY(double wifiSum READ wifiSum NOTIFY figuresChanged)
  Q_PROPERTY(double receivedSum READ receivedSum NOTIFY figuresChanged)
  Q_PROPERTY(double sentSum READ sentSum NOTIFY figuresChanged)
  Q_PROPERTY(double total READ total NOTIFY figuresChanged)
  Q_PROPERTY(double average READ average NOTIFY figuresChanged)
  Q_PROPERTY(QString averageLabel READ averageLabel NOTIFY figuresChanged)
  Q_PROPERTY(bool allEmpty READ allEmpty NOTIFY figuresChanged)
  // The shell's switch for this page: it can be seen (current page, window shown).
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  using Loader = std::function<QCoro::Task<QList<DailyUsage>>(QDate first, QDate last)>;
  using MobileAsk = std::function<QCoro::Task<bool>()>;
  struct Options {
    // Default for both: the meter of the engine that made the state (MeterChannel::of).
    Loader loader;                   // default: MeterChannel::usage
    MobileAsk hasMobile;             // default: MeterChannel::hasMobileData
    std::function<QDateTime()> now;  // default: the local clock
    std::chrono::milliseconds refreshEvery{60'000};
  };

  explicit UsageScreenState(QObject* parent = nullptr);
  UsageScreenState(Options options, QObject* parent = nullptr);
  ~UsageScreenState() override;

  // First load with the spinner and the mobile-data question; QML calls it once the object
  // is complete.
  void start();
  void classBegin() override {}
  void componentComplete() override;

  const UsageQuery& query() const { return query_; }
  UsagePeriod period() const { return query_.period(); }
  QString title() const { return query_.title(); }
  bool canGoNext() const { return query_.canGoNext(); }
  bool groupByMonth() const { return query_.groupByMonth(); }
  QString rangeFirst() const { return dayKey(query_.range().first); }
  QString rangeLast() const { return dayKey(query_.range().last); }
  QString today() const { return dayKey(query_.today()); }
  // The earliest day the range picker offers: 1 January five years back.
  QString earliestPickable() const { return dayKey(QDate(query_.today().year() - 5, 1, 1)); }
  NetFilter filter() const { return filter_; }
  void setFilter(NetFilter filter);
  UsageView view() const { return view_; }
  void setView(UsageView view);
  int selected() const { return selected_; }
  const UsageBuckets& buckets() const { return buckets_; }
  QVariant bucketsVariant() const { return QVariant::fromValue(buckets_); }
  int bucketCount() const { return int(buckets_.size()); }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool hasMobile() const { return hasMobile_; }
  bool split() const;
  NetFilter effectiveFilter() const { return split() ? filter_ : NetFilter::All; }
  double mobileSum() const;
  double wifiSum() const;
  double receivedSum() const;
  double sentSum() const;
  double total() const;
  double average() const { return averagePerBucket(buckets_, effectiveFilter()); }
  QString averageLabel() const;
  bool allEmpty() const { return total() <= 0; }
  bool active() const { return active_; }
  void setActive(bool active);
  int loadSeq() const { return loadSeq_; }
  bool refreshTimerRunning() const { return timer_.isActive(); }

  // The controls. Each change of the query loads with the spinner.
  // Week, month or year: that period holding today.
  Q_INVOKABLE void choosePeriod(vlm::app::usage_period::UsagePeriod period);
  Q_INVOKABLE void step(int direction);
  void applyCustom(QDate first, QDate last);
  // The same from the range picker, days as "yyyy-MM-dd"; texts that are not days do nothing.
  Q_INVOKABLE void applyCustomDays(const QString& first, const QString& last);
  Q_INVOKABLE void select(int index);  // the same index again clears the selection
  // Pull to refresh: loads the same period with the spinner.
  Q_INVOKABLE void reload();
  // Moves the period to the current day and loads quietly.
  Q_INVOKABLE void refresh();

  // The chart's headline and bars, and the slot tooltips, for the current buckets.
  Q_INVOKABLE QString headline() const;
  Q_INVOKABLE QVariantList bars() const;
  // The ring's accessible label.
  Q_INVOKABLE QString ringLabel() const;

  // Starts a load now (the page's operations call it). Exceptions of the loader, and rows
  // that are not days, reach the caller; nothing is applied then.
  QCoro::Task<> load(bool quiet);

 Q_SIGNALS:
  void queryChanged();
  void filterChanged();
  void viewChanged();
  void selectedChanged();
  void bucketsChanged();
  void loadingChanged();
  void failedChanged();
  void figuresChanged();
  void activeChanged();

 private:
  void setQuery(const UsageQuery& q);
  void loadDetached(bool quiet);
  // Logs each day text that is not a day, once.
  static void logSkippedDays(const QStringList& notDays);
  void setLoading(bool on);
  void setFailed(bool on);
  void setSelected(int index);
  void visibilityChanged(bool initial);
  QCoro::Task<> askMobile();
  // Fills the meter questions the options left out from the engine's meter.
  void useEngineMeter();
  QDateTime now() const;

  Options options_;
  UsageQuery query_;
  NetFilter filter_ = NetFilter::All;
  UsageView view_ = UsageView::Chart;
  UsageBuckets buckets_;
  bool loading_ = true;
  bool failed_ = false;
  int selected_ = -1;
  int loadSeq_ = 0;
  bool hasMobile_ = false;
  bool active_ = true;
  bool attached_ = false;
  bool started_ = false;
  QTimer timer_;
  QMetaObject::Connection lifecycle_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vlm::app
