// The words of a caught failure for log lines: what() of a standard exception (UTF-8), else
// `unknown` ("unknown error"; a line that starts with it capitalises it). Any thread.
#pragma once

#include <QString>
#include <exception>

namespace vlm::app {

QString errorText(std::exception_ptr error, const QString& unknown = QStringLiteral("unknown error"));

}  // namespace vlm::app
