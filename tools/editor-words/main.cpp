// editor-words: fills the word lists of an editor file (or the fuzz dictionary) from
// the compiler's own automatic symbol table, so that they never drift from the language.
//   editor-words TEMPLATE OUTPUT
// In TEMPLATE, @FORMAT:KIND@ becomes the names of that kind: FORMAT is REGEX (an
// alternation for a TextMate grammar's JSON), WORDS (space-separated, for Vim) or
// DICT (a fuzzer dictionary's entries, one a line);
// KIND is one of the names in kKinds, or several separated by commas.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace {

struct KindName {
  std::string_view name;
  BuiltinKind kind;
};

constexpr KindName kKinds[] = {
    {"BLOCKS", BuiltinKind::block},
    {"SIZES", BuiltinKind::size},
    {"KEYWORDS", BuiltinKind::keyword},
    {"OPERATIONS", BuiltinKind::operation},
    {"OPERATOR_WORDS", BuiltinKind::operator_word},
    {"OPERATOR_SYMBOLS", BuiltinKind::operator_symbol},
    {"PUNCTUATION", BuiltinKind::punctuation},
    {"DIRECTIVES", BuiltinKind::directive},
    {"CONDITIONS", BuiltinKind::condition},
    {"INSTRUCTIONS", BuiltinKind::instruction},
    {"EFFECTS", BuiltinKind::effect},
    {"REGISTERS", BuiltinKind::register_name},
    {"CONSTANTS", BuiltinKind::constant},
};

std::vector<std::string> NamesOf(BuiltinKind kind) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < BuiltinNameCount(); ++i)
    if (GetBuiltinName(i).kind == kind) names.emplace_back(GetBuiltinName(i).name);
  return names;
}

// Longest first, so that an alternation never stops at a shorter name's prefix;
// each character that means something to a regular expression escaped.
std::string Regex(std::vector<std::string> names) {
  std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string regex;
  for (const std::string& name : names) {
    if (!regex.empty()) regex += '|';
    for (char c : name) {
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) regex += '\\';
      regex += c;
    }
  }
  return regex;
}

// The template of a grammar is JSON: backslashes and quotes escaped once more.
std::string JsonString(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// One fuzzer dictionary entry a line, each name in double quotes.
std::string DictionaryEntries(const std::vector<std::string>& names) {
  std::string entries;
  for (const std::string& name : names) entries += (entries.empty() ? "\"" : "\n\"") + JsonString(name) + '"';
  return entries;
}

std::string Words(const std::vector<std::string>& names) {
  std::string words;
  for (const std::string& name : names) words += (words.empty() ? "" : " ") + name;
  return words;
}

// The text for one @FORMAT:KIND[,KIND...]@, or nothing when it names no format and kinds.
std::optional<std::string> Expansion(std::string_view placeholder) {
  size_t colon = placeholder.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view format = placeholder.substr(0, colon);
  std::vector<std::string> names;
  for (size_t start = colon + 1; start <= placeholder.size();) {
    size_t end = std::min(placeholder.find(',', start), placeholder.size());
    std::string_view kind_name = placeholder.substr(start, end - start);
    const auto* kind = std::ranges::find(kKinds, kind_name, &KindName::name);
    if (kind == std::end(kKinds)) return std::nullopt;
    std::vector<std::string> of_kind = NamesOf(kind->kind);
    // AND, OR, XOR and NOT are instructions too, but the reader always finds the operator.
    if (kind->kind == BuiltinKind::instruction) {
      const std::vector<std::string> operators = NamesOf(BuiltinKind::operator_word);
      std::erase_if(of_kind,
                    [&](const std::string& name) { return std::ranges::find(operators, name) != operators.end(); });
    }
    names.insert(names.end(), of_kind.begin(), of_kind.end());
    start = end + 1;
  }
  if (format == "REGEX") return JsonString(Regex(names));
  if (format == "WORDS") return Words(names);
  if (format == "DICT") return DictionaryEntries(names);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: editor-words TEMPLATE OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "editor-words: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string output;
  for (size_t at = 0; at < text.size();) {
    size_t open = text.find('@', at);
    size_t close = open == std::string::npos ? open : text.find('@', open + 1);
    std::optional<std::string> expansion = close == std::string::npos
                                               ? std::nullopt
                                               : Expansion(std::string_view(text).substr(open + 1, close - open - 1));
    if (!expansion) {
      size_t end = open == std::string::npos ? text.size() : open + 1;
      output.append(text, at, end - at);
      at = end;
      continue;
    }
    output.append(text, at, open - at);
    output += *expansion;
    at = close + 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << output;
  if (!out.flush()) {
    std::fprintf(stderr, "editor-words: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
