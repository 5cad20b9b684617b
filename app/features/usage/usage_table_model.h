#pragma once
// UsageTableModel: the rows of the usage table for one period, filter and split: sorting by
// date or total, hiding days without usage, labels, the count above the table, the sums, and
// the widths of the table's columns. The page makes a new one (defaults again) whenever the
// period, the filter or the split changes. Labels read the clock the model is given (the local
// one from QML) at each read. UI thread only.
#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "features/usage/usage_bucket.h"

namespace vlm::app {

// The table's four columns across its card: date, the two byte columns, total.
struct UsageTableColumns {
  // 14 in from each side of the card and 6 between columns: room for the focus ring.
  static constexpr double kEdge = 14, kGap = 6;
  // What is left is shared 13 : 9 : 9 : 10. The date holds "Yesterday" or "Wed 30 Sep" in
  // regular text; a byte figure "1023.9 MB" fits 9 parts, the total is bold and gets one more.
  static constexpr double kDateParts = 13, kValueParts = 9, kTotalParts = 10;
  static constexpr double kAllParts = kDateParts + 2 * kValueParts + kTotalParts;
  // A sort header keeps room for its arrow (12) and the space before it (2).
  static constexpr double kSortArrowRoom = 14;
  // Four columns while their text keeps at least this share of the user's text scale; below
  // it, date and total with the two byte columns as a small second line read better.
  static constexpr double kFourColumnMinScale = 0.8;

  double date = 0, value = 0, total = 0;
  // The widest a sort header's label ("Date", "Total") may be beside its arrow.
  double sortLabel = 0;

  static UsageTableColumns across(double cardWidth);
  static bool fitsFourColumns(double tableScale, double platformScale);
};

class UsageTableModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // What the page sets once.
  Q_PROPERTY(QVariant buckets READ bucketsVariant WRITE setBuckets NOTIFY contentChanged)
  Q_PROPERTY(vlm::app::net_filter::NetFilter filter READ filter WRITE setFilter NOTIFY contentChanged)
  Q_PROPERTY(bool split READ split WRITE setSplit NOTIFY contentChanged)
  // The user's choices.
  Q_PROPERTY(vlm::app::UsageTableModel::SortBy sortBy READ sortBy NOTIFY sortingChanged)
  Q_PROPERTY(bool descending READ descending NOTIFY sortingChanged)
  Q_PROPERTY(bool hideEmpty READ hideEmpty WRITE setHideEmpty NOTIFY contentChanged)
  // What the rows add up to, and the texts the table is fitted to.
  Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
  Q_PROPERTY(QStringList valueTexts READ valueTexts NOTIFY contentChanged)
  Q_PROPERTY(QStringList labelTexts READ labelTexts NOTIFY contentChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
  Q_PROPERTY(QString firstHeader READ firstHeader NOTIFY contentChanged)
  Q_PROPERTY(QString secondHeader READ secondHeader NOTIFY contentChanged)
  Q_PROPERTY(QString firstSum READ firstSum NOTIFY contentChanged)
  Q_PROPERTY(QString secondSum READ secondSum NOTIFY contentChanged)
  Q_PROPERTY(QString totalSum READ totalSum NOTIFY contentChanged)
  // The columns across the card's width.
  Q_PROPERTY(double cardWidth READ cardWidth WRITE setCardWidth NOTIFY columnsChanged)
  Q_PROPERTY(double dateWidth READ dateWidth NOTIFY columnsChanged)
  Q_PROPERTY(double valueWidth READ valueWidth NOTIFY columnsChanged)
  Q_PROPERTY(double totalWidth READ totalWidth NOTIFY columnsChanged)
  Q_PROPERTY(double sortLabelWidth READ sortLabelWidth NOTIFY columnsChanged)

 public:
  enum SortBy { Date, Total };
  Q_ENUM(SortBy)
  // Each row's texts, and its day and total for the page's own checks.
  enum Role { LabelRole = Qt::UserRole + 1, FirstRole, SecondRole, TotalRole, DayRole, TotalBytesRole };
  Q_ENUM(Role)

  using Clock = std::function<QDateTime()>;

  // On the local clock.
  explicit UsageTableModel(QObject* parent = nullptr);
  // On `now` (not null): "Today" and "Yesterday" are the calendar days of its answer at each read.
  explicit UsageTableModel(Clock now, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QVariant bucketsVariant() const { return QVariant::fromValue(buckets_); }
  void setBuckets(const QVariant& buckets);
  void setBuckets(const UsageBuckets& buckets);
  NetFilter filter() const { return filter_; }
  void setFilter(NetFilter filter);
  bool split() const { return split_; }
  void setSplit(bool split);
  SortBy sortBy() const { return sortBy_; }
  bool descending() const { return descending_; }
  bool hideEmpty() const { return hideEmpty_; }
  void setHideEmpty(bool on);

  // A click on a column header: the sorted column flips, the other sorts from the top down.
  Q_INVOKABLE void sort(vlm::app::UsageTableModel::SortBy column);
  // Whether text at `tableScale` keeps four columns for a user's `platformScale`.
  Q_INVOKABLE bool fitsFourColumns(double tableScale, double platformScale) const {
    return UsageTableColumns::fitsFourColumns(tableScale, platformScale);
  }

  bool empty() const { return shown_.isEmpty(); }
  QStringList valueTexts() const;
  QStringList labelTexts() const;
  QString countText() const;
  QString firstHeader() const;
  QString secondHeader() const;
  QString firstSum() const;
  QString secondSum() const;
  QString totalSum() const;

  double cardWidth() const { return cardWidth_; }
  void setCardWidth(double width);
  double dateWidth() const { return columns_.date; }
  double valueWidth() const { return columns_.value; }
  double totalWidth() const { return columns_.total; }
  double sortLabelWidth() const { return columns_.sortLabel; }

  // "1 day", "0 days", "12 months".
  static QString count(int n, const QString& unit);
  // "Today", "Yesterday" or "Mon 2 Mar", by calendar date against `today`.
  static QString dayLabel(QDate day, QDate today);

 Q_SIGNALS:
  // The rows were made again: the buckets, the filter, the split or "Hide empty" changed.
  void contentChanged();
  void sortingChanged();
  void columnsChanged();

 private:
  bool splitColumns() const { return filter_ == NetFilter::All && split_; }
  qint64 firstOf(const UsageBucket& b) const;
  qint64 secondOf(const UsageBucket& b) const;
  // Picks and orders the rows again, as one reset of the list.
  void remake();
  QString labelOf(const UsageBucket& b, QDate today) const;
  bool monthly() const { return !buckets_.isEmpty() && buckets_.front().monthly; }

  Clock now_;
  UsageBuckets buckets_;
  QList<UsageBucket> shown_;
  NetFilter filter_ = NetFilter::All;
  bool split_ = false;
  SortBy sortBy_ = Date;
  bool descending_ = true;
  bool hideEmpty_ = true;
  double cardWidth_ = 0;
  UsageTableColumns columns_;
};

}  // namespace vlm::app
