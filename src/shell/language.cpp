// Choosing the language of the texts and putting its catalogue in use.
#include "shell/language.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/text/catalogue.hpp"

#ifndef ZORBEL_LANGUAGES
#define ZORBEL_LANGUAGES ""
#endif

namespace zorbel::shell {

namespace {

constexpr const char* kDomain = "zorbel";

// An unset locale counts as C too, so with none of the variables set no language is asked for. The
// prefix test takes in forms with a codeset, such as C.UTF-8.
bool isC(const std::string& locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  // Empty parts are dropped: "fr::de" split by ':' gives fr and de.
  while (std::getline(in, part, by))
    if (!part.empty()) out.push_back(part);
  return out;
}

// ll_CC.codeset@mod without its codeset, then shorter forms.
std::vector<std::string> variants(const std::string& code) {
  // The modifier is cut off before the codeset, because cutting at the dot first would lose it as
  // well. For example sr_RS.UTF-8@latin leaves lang "sr_RS" and mod "@latin", and gives
  // sr_RS@latin, sr_RS, sr@latin, sr in that order.
  std::string lang = code, mod;
  if (const auto at = lang.find('@'); at != std::string::npos) {
    mod = lang.substr(at);
    lang.resize(at);
  }
  if (const auto dot = lang.find('.'); dot != std::string::npos) lang.resize(dot);
  // Without a '_' find gives npos and ll is the whole of lang; add then skips the repeat, so "fr"
  // gives fr once.
  const std::string ll = lang.substr(0, lang.find('_'));
  std::vector<std::string> out;
  auto add = [&](const std::string& v) {
    if (!v.empty() && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  };
  if (!mod.empty()) add(lang + mod);
  add(lang);
  if (!mod.empty()) add(ll + mod);
  add(ll);
  return out;
}

}  // namespace

// The ranges are compared by hand, so the answer does not change with the C locale. A slash fails,
// which keeps a code to one folder name in cataloguePath.
bool validLanguageCode(const std::string& code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '.';
  });
}

std::vector<std::string> askedLanguages(const std::optional<std::string>& flag,
                                        const std::function<const char*(const char*)>& env) {
  // The flag skips the environment altogether, so it works under a C locale too.
  if (flag) return {*flag};
  auto get = [&](const char* name) {
    const char* v = env(name);
    return std::string(v != nullptr ? v : "");
  };
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = get(name);
    // The first variable with a value decides, even when that value is C: LC_ALL=C with LANG=fr_FR
    // asks for nothing.
    if (!locale.empty()) break;
  }
  // This comes before LANGUAGE is read, so its list has no effect under a C locale.
  if (isC(locale)) return {};
  std::vector<std::string> out = split(get("LANGUAGE"), ':');
  // The locale goes last, as the fallback: LANGUAGE=de:fr with LANG=pt_BR.UTF-8 gives de, fr,
  // pt_BR.UTF-8. The codeset stays on here and is dropped in variants.
  out.push_back(locale);
  return out;
}

std::string pickLanguage(const std::vector<std::string>& asked,
                         const std::function<bool(const std::string&)>& shipped) {
  for (const std::string& code : asked) {
    // A codeset such as UTF-8 is dropped first; what is left names a folder, so it is checked.
    for (const std::string& v : variants(code)) {
      // The check must precede shipped, which may build a path from the code, as startLanguage's
      // does.
      if (!validLanguageCode(v)) continue;
      // English is the texts themselves: asking for it ends the search.
      if (v == "en" || v.rfind("en_", 0) == 0 || v.rfind("en@", 0) == 0) return "en";
      // All forms of one code are tried before the next code: asked for pt_BR then fr, with only
      // pt and fr shipped, the answer is pt.
      if (shipped(v)) return v;
    }
  }
  return "en";
}

std::filesystem::path findLocaleDir(const char* envValue, const std::filesystem::path& assetRoot) {
  if (envValue != nullptr && envValue[0] != '\0') return envValue;
  // The ".." is folded in the text of the path alone, without touching the disk: share/zorbel
  // gives share/locale.
  return (assetRoot / ".." / "locale").lexically_normal();
}

std::filesystem::path cataloguePath(const std::filesystem::path& localeDir, const std::string& language) {
  return localeDir / language / "LC_MESSAGES" / (std::string(kDomain) + ".mo");
}

std::string useLanguage(const std::string& language, const std::filesystem::path& localeDir,
                        const std::function<void(const std::string&)>& say) {
  // An empty catalogue goes in first, so each early return below leaves the English texts and not
  // those of a language used before.
  engine::Catalogue::use(engine::Catalogue{});
  if (language == "en") return "en";
  const auto file = cataloguePath(localeDir, language);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    say("language " + language + ": no catalogue at " + file.string() + "; the texts stay in English");
    return "en";
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::Catalogue c;
  // The parse fills a local catalogue, which is put in use only after it succeeds; a non-empty
  // result is the reason it failed.
  if (const std::string why = c.parse(bytes, kDomain); !why.empty()) {
    say("language " + language + ": " + file.string() + ": " + why + "; the texts stay in English");
    return "en";
  }
  engine::Catalogue::use(std::move(c));
  return language;
}

std::string startLanguage(const std::optional<std::string>& flag, const std::filesystem::path& localeDir,
                          const std::function<void(const std::string&)>& say) {
  const auto asked = askedLanguages(flag, [](const char* name) { return std::getenv(name); });
  // A listed language whose file is gone is said so; one not listed is shipped when its file is there.
  const std::string language = pickLanguage(asked, [&](const std::string& code) {
    const auto& list = shippedLanguages();
    // With an error code the file test does not throw; a folder that cannot be read counts as no
    // catalogue.
    std::error_code ec;
    return std::find(list.begin(), list.end(), code) != list.end() ||
           std::filesystem::is_regular_file(cataloguePath(localeDir, code), ec);
  });
  return useLanguage(language, localeDir, say);
}

const std::vector<std::string>& shippedLanguages() {
  // Split once, on the first call; the reference handed out stays good for the rest of the run.
  static const std::vector<std::string> list = split(ZORBEL_LANGUAGES, ' ');
  return list;
}

}  // namespace zorbel::shell
