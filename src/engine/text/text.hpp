// The one home of every text a player or parent reads: the catalogue in use, its lookups and the {1} formats.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorbel::engine {

// Marks a text for the template where it is only stored; it is translated where it is shown.
constexpr const char* N_(const char* msgid) { return msgid; }
// The same with a context, for a word that means two things; the pair is shown through trc.
struct ContextText {
  const char* context;
  const char* msgid;
};
constexpr ContextText NC_(const char* context, const char* msgid) { return {context, msgid}; }
// The same for a count's two English forms, shown through trn.
struct PluralText {
  const char* one;
  const char* other;
};
constexpr PluralText NP_(const char* one, const char* other) { return {one, other}; }

// The text in the language in use, or msgid itself when the catalogue has none.
std::string tr(std::string_view msgid);
// The same for msgid in context.
std::string trc(std::string_view context, std::string_view msgid);
inline std::string trc(ContextText t) { return trc(t.context, t.msgid); }
// The plural form for count n (English: singular for 1, plural otherwise).
std::string trn(std::string_view singular, std::string_view plural, unsigned long n);

// Replaces {1}, {2} ... with args in order; "{{" is a plain brace. Unknown numbers stay as written.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> args);

// tr, then format; a translation whose placeholders are not those of msgid shows the English instead.
std::string fmt(std::string_view msgid, std::initializer_list<std::string_view> args);
// trc, then format, with the same guard.
std::string fmtc(std::string_view context, std::string_view msgid, std::initializer_list<std::string_view> args);
// trn, then format, with the same guard (the count is usually one of args).
std::string fmtn(std::string_view singular, std::string_view plural, unsigned long n,
                 std::initializer_list<std::string_view> args);
// trc, then format, where a translation may use any of args in any order and leave some out (a date's
// parts); one that names a placeholder past args, or none at all, shows the English instead.
std::string fmtcAny(std::string_view context, std::string_view msgid, std::initializer_list<std::string_view> args);

}  // namespace zorbel::engine
