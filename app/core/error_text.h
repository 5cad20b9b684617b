// The words of a caught failure for log lines: what() of a standard exception (UTF-8), else
// "unknown error". Any thread.
#pragma once

#include <QString>
#include <exception>

namespace vlm::app {

QString errorText(std::exception_ptr error);

}  // namespace vlm::app
