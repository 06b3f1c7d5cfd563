#include "host/run_report.h"

#include <cctype>
#include <cstdlib>

#include "host/text/charset.h"

namespace kolu::host {
namespace {

// What the line for records beyond the shown ones says they were.
constexpr std::array<std::string_view, static_cast<size_t>(ReportKind::kCount)> kSummaries = {
    "script errors",        "COPY sources not found", "COPY destinations not created",
    "COPYs cut short",      "DELETEs not done",       "MKDIRs not done",
    "RMDIRs not done",      "programs not started",   "DOS programs that cannot run here",
    "LZH archive problems", "batch-file problems",    "drives not mapped",
    "key-script notes",     "disk changes",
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
  if (kind == ReportKind::kScriptError) lastScriptError_ = {line, text};
  if (shown_[k].size() < kShownPerKind) shown_[k].push_back({line, std::move(text)});
}

void RunReport::LastScriptErrorEndedTheRun() { fatal_ = counts_[static_cast<size_t>(ReportKind::kScriptError)] > 0; }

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
  const auto put = [&](const Entry& entry) {
    out += entry.Line != 0 ? prefix + ":" + std::to_string(entry.Line) + ": " : "kolu: ";
    // The text holds names from scripts and disks: it reaches the terminal only as text.
    out += Utf8Shown(entry.Text);
    out += '\n';
  };
  if (fatal_) put(lastScriptError_);
  for (size_t k = 0; k < kKinds; ++k) {
    size_t shown = 0;
    for (size_t n = 0; n < shown_[k].size(); ++n) {
      // The error that ended the run stands at the head already.
      const bool last = n + 1 == shown_[k].size() && shown_[k].size() == counts_[k];
      if (fatal_ && k == static_cast<size_t>(ReportKind::kScriptError) && last) continue;
      put(shown_[k][n]);
      ++shown;
    }
    const size_t left = counts_[k] - shown - (fatal_ && k == static_cast<size_t>(ReportKind::kScriptError) ? 1 : 0);
    if (left > 0 && counts_[k] > shown_[k].size())
      out += prefix + ": and " + std::to_string(left) + " more " + std::string(kSummaries[k]) + "\n";
  }
  return out;
}

}  // namespace kolu::host
