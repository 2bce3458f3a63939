// The text home: lookups through the catalogue in use, and the {1} formats with their placeholder guard.
#include "engine/text/text.hpp"

#include <algorithm>
#include <set>

#include "engine/text/catalogue.hpp"

namespace zorbel::engine {

namespace {

// The placeholders a text uses, so that a translation can be checked against its English.
std::set<int> placeholders(std::string_view s) {
  // A set, so order and repeats do not count: "{2} {1} {1}" and "{1} {2}" compare equal.
  std::set<int> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') continue;
    if (i + 1 < s.size() && s[i + 1] == '{') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int n = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && n < 1000) n = n * 10 + (s[j++] - '0');
    // Needs at least one digit and the closing brace, so "{}" and "{name}" are plain text here, as
    // they are in format().
    if (j > i + 1 && j < s.size() && s[j] == '}') out.insert(n);
  }
  return out;
}

std::string guarded(std::string_view english, std::string_view translated,
                    std::initializer_list<std::string_view> args) {
  // Equal texts skip the check. Otherwise a translation of "{1} of {2}" that uses only {1} is
  // dropped for the English, so that no argument is lost.
  if (translated != english && placeholders(translated) != placeholders(english)) return format(english, args);
  return format(translated, args);
}

}  // namespace

// Copied into a string, so the result stays valid when another catalogue is put in use.
std::string tr(std::string_view msgid) { return std::string(Catalogue::current().find({}, msgid)); }

std::string trc(std::string_view context, std::string_view msgid) {
  return std::string(Catalogue::current().find(context, msgid));
}

std::string trn(std::string_view singular, std::string_view plural, unsigned long n) {
  return std::string(Catalogue::current().findPlural(singular, plural, n));
}

std::string format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      std::size_t n = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && n < 1000) n = n * 10 + (pattern[j++] - '0');
      // Anything that fails here, such as "{3}" with two args, falls through and is copied out
      // character by character.
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && n >= 1 && n <= args.size()) {
        // Placeholders count from 1. The inserted text is not scanned again, so an argument
        // containing "{2}" appears as it is.
        out += *(args.begin() + (n - 1));
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string fmt(std::string_view msgid, std::initializer_list<std::string_view> args) {
  return guarded(msgid, Catalogue::current().find({}, msgid), args);
}

std::string fmtc(std::string_view context, std::string_view msgid, std::initializer_list<std::string_view> args) {
  return guarded(msgid, Catalogue::current().find(context, msgid), args);
}

std::string fmtn(std::string_view singular, std::string_view plural, unsigned long n,
                 std::initializer_list<std::string_view> args) {
  const std::string_view english = n == 1 ? singular : plural;
  const std::string_view translated = Catalogue::current().findPlural(singular, plural, n);
  // findPlural falls back to one of the English texts, and then the form for n is used without a
  // check.
  if (translated == singular || translated == plural) return format(english, args);
  // Measured against the plural, because the singular may leave the count out, as in "One file"
  // and "{1} files".
  const auto want = placeholders(plural);
  const auto got = placeholders(translated);
  // A translated form may use fewer placeholders than the plural, but none that the plural lacks.
  if (!std::includes(want.begin(), want.end(), got.begin(), got.end())) return format(english, args);
  return format(translated, args);
}

std::string fmtcAny(std::string_view context, std::string_view msgid, std::initializer_list<std::string_view> args) {
  const std::string_view translated = Catalogue::current().find(context, msgid);
  const auto used = placeholders(translated);
  // The set is sorted, so its first and last members bound the rest: with three args "{3} {1}"
  // fits, while "{0}" and "{4}" do not.
  const bool fits = !used.empty() && *used.begin() >= 1 && static_cast<std::size_t>(*used.rbegin()) <= args.size();
  return format(fits ? translated : msgid, args);
}

}  // namespace zorbel::engine
