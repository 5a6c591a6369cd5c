// Names for the cases of parameterised tests, made from the cases' own text and
// numbers (GoogleTest allows only letters, digits and underscores, and ctest
// lists the tests by these names), and text quoted for the cases' PrintTo.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text spelt out in the letters a name allows: letters and digits as they are,
// the characters the tests' inputs use by name (Dot, Minus, Space, Esc, ...),
// any other byte as x and its hex digits, and a run of more than three of one
// character as its count, "times" and the character.
inline std::string SpeltOut(std::string_view text) {
  auto spell = [](unsigned char c) -> std::string {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      return std::string(1, static_cast<char>(c));
    }
    constexpr std::pair<char, const char*> kNamed[] = {
        {'.', "Dot"},     {'-', "Minus"},     {'+', "Plus"},  {' ', "Space"}, {',', "Comma"},
        {'[', "Bracket"}, {';', "Semicolon"}, {'~', "Tilde"}, {'!', "Bang"},  {'\x1b', "Esc"}};
    for (auto [named, word] : kNamed) {
      if (c == static_cast<unsigned char>(named)) return word;
    }
    const char* hex = "0123456789ABCDEF";
    return std::string{'x', hex[c >> 4], hex[c & 15]};
  };
  std::string name;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i]) ++run;
    std::string letter = spell(static_cast<unsigned char>(text[i]));
    if (run > 3) {
      if (!name.empty() && name.back() != '_') name += '_';
      name += std::to_string(run) + "times" + letter + '_';
    } else {
      for (std::size_t k = 0; k < run; ++k) name += letter;
    }
    i += run;
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// A case's name from what SpeltOut gives: never empty, and never digits alone,
// which ctest takes for GoogleTest's own numbering and replaces with the
// case's printed value.
inline std::string CaseName(std::string spelt) {
  if (spelt.empty()) return "Empty";
  if (spelt.find_first_not_of("0123456789") == std::string::npos) return "Digits" + spelt;
  return spelt;
}

// A name for a case that is one text.
inline std::string NameOfText(std::string_view text) {
  return CaseName(SpeltOut(text));
}

// The shortest digits that read back as x.
inline std::string ShortestDigits(double x) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
  return std::string(digits, static_cast<std::size_t>(end - digits));
}

// re + im i, written as a reader would: 0.123 - 0.745i.
inline std::string ComplexText(double re, double im) {
  std::string magnitude = ShortestDigits(im);
  bool negative = magnitude.front() == '-';
  return ShortestDigits(re) + (negative ? " - " : " + ") + magnitude.substr(negative ? 1 : 0) + "i";
}

// A name for a case that is one c: the shortest digits of each part, spelt out.
inline std::string NameOfComplex(double re, double im) {
  return CaseName(SpeltOut(ShortestDigits(re)) + "_" + SpeltOut(ShortestDigits(im)));
}

// A name for a command line: its words spelt out, joined by underscores.
inline std::string NameOfWords(const std::vector<std::string>& words) {
  if (words.empty()) return "NoWords";
  std::string name;
  for (const std::string& word : words) {
    name += (name.empty() ? "" : "_") + (word.empty() ? std::string("Empty") : SpeltOut(word));
  }
  return CaseName(name);
}

// Text in double quotes, bytes outside printable ASCII as \xHH, and cut to its
// first `most` bytes (its length said) when longer.
inline std::string Quoted(std::string_view text, std::size_t most = 40) {
  std::string quoted = "\"";
  for (unsigned char c : text.substr(0, most)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else {
      const char* hex = "0123456789abcdef";
      quoted += std::string{'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
  }
  quoted += '"';
  if (text.size() > most) quoted += "... (" + std::to_string(text.size()) + " bytes)";
  return quoted;
}
