#include "tools/text_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kolu::tools {
namespace {

constexpr size_t kContext = 3;
// Past this many cells the table of common subsequences is not made: the texts are shown whole.
constexpr size_t kMaxCells = 16u << 20;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// One line of the edit: ' ' kept, '-' removed, '+' added.
struct Edit {
  char Op;
  size_t A, B;  // positions in the two texts (of the next line, for the side it is not on)
};

std::vector<Edit> Edits(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<Edit> edits;
  if ((n + 1) * (m + 1) > kMaxCells) {
    for (size_t i = 0; i < n; ++i) edits.push_back({'-', i, 0});
    for (size_t j = 0; j < m; ++j) edits.push_back({'+', n, j});
    return edits;
  }
  // lcs[i][j]: length of the longest common subsequence of a[i..] and b[j..].
  std::vector<std::vector<uint32_t>> lcs(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      edits.push_back({' ', i++, j++});
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      edits.push_back({'-', i++, j});
    } else {
      edits.push_back({'+', i, j++});
    }
  }
  return edits;
}

std::string Range(size_t start, size_t count) {
  // diff -u counts from 1; an empty range names the line before it.
  std::string text = std::to_string(count == 0 ? start : start + 1);
  if (count != 1) text += "," + std::to_string(count);
  return text;
}

}  // namespace

std::string UnifiedDiff(const std::string& before, const std::string& after, const std::string& beforeName,
                        const std::string& afterName) {
  if (before == after) return {};
  const std::vector<std::string> a = Lines(before), b = Lines(after);
  const std::vector<Edit> edits = Edits(a, b);
  std::string out = "--- " + beforeName + "\n+++ " + afterName + "\n";
  size_t k = 0;
  while (k < edits.size()) {
    while (k < edits.size() && edits[k].Op == ' ') ++k;
    if (k == edits.size()) break;
    // A hunk: from kContext lines before the change to kContext lines after the last change
    // that lies within 2 * kContext kept lines of the one before it.
    size_t first = k >= kContext ? k - kContext : 0;
    size_t last = k;
    for (size_t kept = 0, p = k; p < edits.size(); ++p) {
      if (edits[p].Op == ' ') {
        if (++kept > 2 * kContext) break;
      } else {
        kept = 0;
        last = p;
      }
    }
    const size_t end = std::min(edits.size(), last + 1 + kContext);
    size_t countA = 0, countB = 0;
    for (size_t p = first; p < end; ++p) {
      if (edits[p].Op != '+') ++countA;
      if (edits[p].Op != '-') ++countB;
    }
    out += "@@ -" + Range(edits[first].A, countA) + " +" + Range(edits[first].B, countB) + " @@\n";
    for (size_t p = first; p < end; ++p) {
      const Edit& e = edits[p];
      out += e.Op;
      out += e.Op == '+' ? b[e.B] : a[e.A];
      out += '\n';
    }
    k = end;
  }
  return out;
}

}  // namespace kolu::tools
