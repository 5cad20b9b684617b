// One bucket of the usage page and the usage share card: a day's or a calendar month's traffic,
// split into the meter's two buckets. Plain values, made by the usage model on the UI thread.
#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/byte_count.h"

namespace vlm::app::net_filter {
Q_NAMESPACE
// In QML: NetFilter.All, NetFilter.Mobile, NetFilter.Wifi.
QML_NAMED_ELEMENT(NetFilter)
// Which traffic a figure counts: both of the meter's buckets, mobile data, or everything else.
enum class NetFilter { All, Mobile, Wifi };
Q_ENUM_NS(NetFilter)
}  // namespace vlm::app::net_filter

namespace vlm::app {
using net_filter::NetFilter;
}
using vlm::app::NetFilter;

// Sums hold at the largest count rather than wrapping: the usage file may hold counts near it.
struct UsageBucket {
  QDate start;           // the day, or the 1st of the month for a month bucket
  bool monthly = false;  // a calendar month rather than a day
  qint64 mobileRx = 0;
  qint64 mobileTx = 0;
  qint64 wifiRx = 0;
  qint64 wifiTx = 0;

  qint64 received(NetFilter f) const {
    switch (f) {
      case NetFilter::Mobile:
        return mobileRx;
      case NetFilter::Wifi:
        return wifiRx;
      case NetFilter::All:
        break;
    }
    return vlm::app::addBytes(mobileRx, wifiRx);
  }
  qint64 sent(NetFilter f) const {
    switch (f) {
      case NetFilter::Mobile:
        return mobileTx;
      case NetFilter::Wifi:
        return wifiTx;
      case NetFilter::All:
        break;
    }
    return vlm::app::addBytes(mobileTx, wifiTx);
  }
  qint64 total(NetFilter f) const { return vlm::app::addBytes(received(f), sent(f)); }
  // "Mar 2026" for a month, "Tue, 3 Mar" for a day (English names whatever the locale).
  QString label() const;
  bool operator==(const UsageBucket&) const = default;
};

// Oldest first. QList shares its data, so the page hands its list to the table and the share
// dialog without copying; through QML it travels as an opaque QVariant.
using UsageBuckets = QList<UsageBucket>;
Q_DECLARE_METATYPE(UsageBuckets)
