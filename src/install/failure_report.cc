/*
 * Formats the failure report: the class, the program file and the code offset as eight uppercase
 * hex digits, then the message on its own line, ending in a full stop.
 */
#include "install/failure_report.h"

#include <cstdio>

namespace pendrake {

std::string FailureReport(const std::string& class_name, const std::string& program_file_name,
                          std::uint32_t code_offset, const std::string& message) {
  char address[9];
  std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(code_offset));
  std::string report = "Exception " + class_name + " in module " + program_file_name + " at " +
                       address + ".\n" + message;
  if (!message.empty() && message.back() != '.') report += '.';
  return report;
}

}  // namespace pendrake
