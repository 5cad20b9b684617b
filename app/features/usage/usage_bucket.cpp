/*
 * Formats a bucket's start date as its English label through englishDate().
 */
#include "features/usage/usage_bucket.h"

#include "features/usage/usage_query.h"

QString UsageBucket::label() const {
  return vlm::app::englishDate(start, monthly ? QStringLiteral("MMM yyyy") : QStringLiteral("ddd, d MMM"));
}
