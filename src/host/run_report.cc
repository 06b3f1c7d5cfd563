#include "host/run_report.h"

#include <cctype>
#include <cstdlib>

namespace kolu::host {
namespace {

// What the line for records beyond the shown ones says they were.
constexpr std::array<std::string_view, static_cast<size_t>(ReportKind::kCount)> kSummaries = {
    "script errors",        "COPY sources not found", "COPY destinations not created",
    "COPYs cut short",      "DELETEs not done",       "MKDIRs not done",
    "RMDIRs not done",      "programs not started",   "DOS programs that cannot run here",
    "LZH archive problems", "batch-file problems",    "drives not mapped",
    "key-script notes",
};

}  // namespace

std::string RunReport::WhyNoDriveFolder(char letter) const {
  const std::string variable = std::string("KOLU_DRIVE_") + letter;
  const DriveGiven& given = given_[static_cast<size_t>(letter - 'A') % given_.size()];
  // Given, but a folder that is not there: say so, rather than ask for the drive again.
  if (!given.Folder.empty())
    return "mapped to " + given.Folder + " (" + given.From + "), which is missing or no folder";
  return "not mapped (set " + variable + " or --drive " + letter + "=DIR)";
}

void RunReport::Record(ReportKind kind, uint32_t line, std::string text) {
  const size_t k = static_cast<size_t>(kind);
  if (k >= kKinds) return;
  ++counts_[k];
  ++total_;
  if (shown_[k].size() < kShownPerKind) shown_[k].push_back({line, std::move(text)});
}

void RunReport::DriveNotMapped(char letter, uint32_t line) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (drivesSeen_.find(letter) != std::string::npos) return;
  drivesSeen_ += letter;
  std::string why = WhyNoDriveFolder(letter);
  std::string text = std::string("drive ") + letter + ": is used but ";
  // The line of an unset variable keeps its form: the reason, what was not done, the remedy.
  if (const size_t open = why.find(" (set "); open != std::string::npos)
    text += why.substr(0, open) + "; nothing on it was done" + why.substr(open);
  else text += why + "; nothing on it was done";
  Record(ReportKind::kDriveNotMapped, line, text);
}

std::string RunReport::Render(std::string_view scriptName) const {
  std::string out;
  const std::string prefix(scriptName);
  for (size_t k = 0; k < kKinds; ++k) {
    for (const Entry& entry : shown_[k]) {
      out += entry.Line != 0 ? prefix + ":" + std::to_string(entry.Line) + ": " : "kolu: ";
      out += entry.Text;
      out += '\n';
    }
    if (counts_[k] > shown_[k].size())
      out += prefix + ": and " + std::to_string(counts_[k] - shown_[k].size()) + " more " + std::string(kSummaries[k]) +
             "\n";
  }
  return out;
}

}  // namespace kolu::host
