/*
 * ReplaceTags copies bytes in one left-to-right pass: outside a tag they go to the output, and
 * inside one they build the name until the closing pair, where value(name) is inserted.
 */
#include "robot/TagInterpreter.h"

namespace velnari {

namespace {

bool PairAt(std::string_view text, std::size_t i, std::string_view pair) {
  return i + 1 < text.size() && text[i] == pair[0] && text[i + 1] == pair[1];
}

}  // namespace

bool HasTags(std::string_view text, std::string_view open, std::string_view close) {
  return text.find(open) != std::string_view::npos && text.find(close) != std::string_view::npos;
}

std::string ReplaceTags(std::string_view text, std::string_view open, std::string_view close,
                        const std::function<std::string(const std::string& name)>& value) {
  std::string out;
  out.reserve(text.size());
  std::string name;
  bool inTag = false;
  std::size_t openedAt = 0;
  // The second character of the last closing delimiter, which is consumed with it.
  std::size_t consumed = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!inTag) {
      if (PairAt(text, i, open)) {
        inTag = true;
        openedAt = i;
        name.clear();
      } else if (i != consumed) {
        out.push_back(text[i]);
      }
    } else if (i >= openedAt + 2) {
      if (PairAt(text, i, close)) {
        out += value(name);
        inTag = false;
        consumed = i + 1;
      } else {
        name.push_back(text[i]);
      }
    }
  }
  // A tag still open at the end has its name discarded, so nothing from its opening reaches the
  // output.
  return out;
}

}  // namespace velnari
