#pragma once
// UsageTableModel: the rows of the usage table for one period, filter and split: sorting by
// date or total, hiding days without usage, labels, the count above the table and the sums.
// The page makes a new one (defaults again) whenever the period, the filter or the split
// changes. Labels read the clock the model is given (the local one from QML). UI thread only.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "features/usage/usage_bucket.h"

namespace vlm::app {

class UsageTableModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant buckets READ bucketsVariant WRITE setBuckets NOTIFY rowsChanged)
  Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY rowsChanged)
  Q_PROPERTY(bool split READ split WRITE setSplit NOTIFY rowsChanged)
  Q_PROPERTY(int sortBy READ sortBy NOTIFY rowsChanged)
  Q_PROPERTY(bool descending READ descending NOTIFY rowsChanged)
  Q_PROPERTY(bool hideEmpty READ hideEmpty WRITE setHideEmpty NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QStringList valueTexts READ valueTexts NOTIFY rowsChanged)
  Q_PROPERTY(QStringList labelTexts READ labelTexts NOTIFY rowsChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY rowsChanged)
  Q_PROPERTY(QString firstHeader READ firstHeader NOTIFY rowsChanged)
  Q_PROPERTY(QString secondHeader READ secondHeader NOTIFY rowsChanged)
  Q_PROPERTY(QString firstSum READ firstSum NOTIFY rowsChanged)
  Q_PROPERTY(QString secondSum READ secondSum NOTIFY rowsChanged)
  Q_PROPERTY(QString totalSum READ totalSum NOTIFY rowsChanged)

 public:
  enum SortBy { Date, Total };
  Q_ENUM(SortBy)

  using Clock = std::function<QDateTime()>;

  // On the local clock.
  explicit UsageTableModel(QObject* parent = nullptr);
  // On `now` (not null): "Today" and "Yesterday" are the calendar days of its answer at each read.
  explicit UsageTableModel(Clock now, QObject* parent = nullptr);

  QVariant bucketsVariant() const { return QVariant::fromValue(buckets_); }
  void setBuckets(const QVariant& buckets);
  void setBuckets(const UsageBuckets& buckets);
  int filter() const { return int(filter_); }
  void setFilter(int filter);
  bool split() const { return split_; }
  void setSplit(bool split);
  int sortBy() const { return sortBy_; }
  bool descending() const { return descending_; }
  bool hideEmpty() const { return hideEmpty_; }
  void setHideEmpty(bool on);

  // A click on a column header: the sorted column flips, the other sorts from the top down.
  Q_INVOKABLE void sort(int column);

  // Each row: label, first, second, total (texts), firstBytes, secondBytes, totalBytes.
  QVariantList rows() const;
  QStringList valueTexts() const;
  QStringList labelTexts() const;
  QString countText() const;
  QString firstHeader() const;
  QString secondHeader() const;
  QString firstSum() const;
  QString secondSum() const;
  QString totalSum() const;

  // "1 day", "0 days", "12 months".
  static QString count(int n, const QString& unit);
  // "Today", "Yesterday" or "Mon 2 Mar", by calendar date against `today`.
  static QString dayLabel(QDate day, QDate today);

 Q_SIGNALS:
  void rowsChanged();

 private:
  bool splitColumns() const { return filter_ == NetFilter::all && split_; }
  qint64 firstOf(const UsageBucket& b) const;
  qint64 secondOf(const UsageBucket& b) const;
  QList<UsageBucket> shown() const;
  QString labelOf(const UsageBucket& b, QDate today) const;
  bool monthly() const { return !buckets_.isEmpty() && buckets_.front().monthly; }

  Clock now_;
  UsageBuckets buckets_;
  NetFilter filter_ = NetFilter::all;
  bool split_ = false;
  int sortBy_ = Date;
  bool descending_ = true;
  bool hideEmpty_ = true;
};

}  // namespace vlm::app
