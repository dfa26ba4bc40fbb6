#include "common/failure_report.h"

#include "platform/hex_text.h"

namespace pendrake {

std::string FailureReport(const std::string& class_name, const std::string& program_file_name,
                          std::uint32_t code_offset, const std::string& message) {
  std::string report = "Exception " + class_name + " in module " + program_file_name + " at " +
                       HexText(code_offset, 8, HexCase::kUpper) + ".\n" + message;
  if (!message.empty() && message.back() != '.') report += '.';
  return report;
}

}  // namespace pendrake
