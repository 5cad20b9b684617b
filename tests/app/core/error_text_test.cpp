// The words a log line gives a caught failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/error_text.h"

using vlm::app::errorText;

TEST(ErrorText, NamesStandardFailuresByTheirWordsAndAnythingElseAsUnknown) {
  struct Case {
    // It may hold something that is no std::exception, such as the int 42, or be null; both must
    // give a fixed text.
    std::exception_ptr error;
    QString expected;
  };
  // The umlaut literal is split because a hex escape swallows every hex digit after it, and the
  // "be" that follows would count as two more.
  const Case cases[] = {
      {std::make_exception_ptr(std::runtime_error("disk full")), QStringLiteral("disk full")},
      {std::make_exception_ptr(std::runtime_error("Datei \xc3\xbc"
                                                  "berf\xc3\xbcllt")),
       QString::fromUtf8("Datei überfüllt")},
      {std::make_exception_ptr(std::bad_alloc()), QStringLiteral("std::bad_alloc")},
      {std::make_exception_ptr(42), QStringLiteral("unknown error")},
      {std::exception_ptr(), QStringLiteral("unknown error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    EXPECT_EQ(errorText(c.error), c.expected);
  }
}
