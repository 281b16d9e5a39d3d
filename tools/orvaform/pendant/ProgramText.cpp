/*
 * Splits a program into lines, groups closed fold blocks into form entries, and builds new file
 * text with one block replaced or inserted. Entries refer to lines by index and count, which is
 * how WithForm finds the place to cut. WithForm leaves the object as it was, so its result must be
 * parsed again before the entries show the change.
 */
#include "ProgramText.h"

#include <cctype>
#include <stdexcept>

namespace orvaform_pendant {
namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // casts.
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The trailing space is part of the match: a bare ";FOLD" opens nothing, while ";ENDFOLD" may be
// followed by anything.
bool IsFoldStart(std::string_view line) { return StartsNoCase(TrimLeft(line), ";FOLD "); }
bool IsFoldEnd(std::string_view line) { return StartsNoCase(TrimLeft(line), ";ENDFOLD"); }

}  // namespace

ProgramText ProgramText::Parse(std::string_view bytes) {
  ProgramText out;
  out.eol_ = bytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  // Empty input counts as ended, so the first block written into an empty file gets a final line
  // ending.
  out.finalEol_ = bytes.empty() || bytes.back() == '\n';
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.lines_.push_back(std::move(line));
    start = end + 1;
  }
  for (std::size_t i = 0; i < out.lines_.size(); ++i) {
    ProgramEntry entry;
    entry.first = i;
    entry.text = out.lines_[i];
    if (IsFoldStart(out.lines_[i])) {
      // The search also stops at another fold start, so of nested folds only the innermost becomes
      // a form; the outer start and end lines stay plain entries.
      std::size_t close = i + 1;
      while (close < out.lines_.size() && !IsFoldEnd(out.lines_[close]) && !IsFoldStart(out.lines_[close])) ++close;
      if (close < out.lines_.size() && IsFoldEnd(out.lines_[close])) {
        entry.kind = ProgramEntry::Kind::Form;
        entry.text = std::string(TrimLeft(out.lines_[i]).substr(6));
        entry.code.assign(out.lines_.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          out.lines_.begin() + static_cast<std::ptrdiff_t>(close));
        entry.count = close - i + 1;
        i = close;
      }
    }
    out.entries_.push_back(std::move(entry));
  }
  return out;
}

std::string ProgramText::WithForm(std::size_t index, bool replace, const std::string& programLine,
                                  const std::vector<std::string>& code) const {
  // An index equal to the entry count is valid for inserting only, as there is no entry to
  // replace.
  if (index > entries_.size() || (replace && index == entries_.size())) {
    throw std::out_of_range("no line " + std::to_string(index + 1) + " in the program");
  }
  std::vector<std::string> block;
  block.push_back(";FOLD " + programLine);
  block.insert(block.end(), code.begin(), code.end());
  block.emplace_back(";ENDFOLD");

  // For an entry with first 3 and count 4, replacing cuts at 3 and drops 4 lines, while inserting
  // cuts at 7 and drops none. The defaults append at the end.
  std::size_t cut = lines_.size(), removed = 0;
  if (index < entries_.size()) {
    const auto& entry = entries_[index];
    cut = replace ? entry.first : entry.first + entry.count;
    removed = replace ? entry.count : 0;
  }
  std::vector<std::string> lines(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(cut));
  lines.insert(lines.end(), block.begin(), block.end());
  lines.insert(lines.end(), lines_.begin() + static_cast<std::ptrdiff_t>(cut + removed), lines_.end());
  return Join(lines);
}

std::string ProgramText::Join(const std::vector<std::string>& lines) const {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // The last line is ended only if the file's last line was.
    if (i + 1 < lines.size() || finalEol_) out += eol_;
  }
  return out;
}

std::string ProgramText::Keyword(std::string_view programLine) {
  programLine = TrimLeft(programLine);
  std::size_t end = 0;
  while (end < programLine.size() && programLine[end] != '(' && programLine[end] != ' ' && programLine[end] != '\t') {
    ++end;
  }
  return std::string(programLine.substr(0, end));
}

}  // namespace orvaform_pendant
