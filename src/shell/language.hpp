// The language of the game's texts: from --language or the environment as gettext reads it, and its catalogue.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::shell {

// Whether code may name a language: letters, digits, '_', '@' and '.', at least one.
bool validLanguageCode(const std::string& code);

// The languages asked for, best first: the --language value alone when given; else LANGUAGE's list, unless the
// locale (LC_ALL, LC_MESSAGES, LANG, the first set) is C or POSIX, in which case there is none; then the locale.
std::vector<std::string> askedLanguages(const std::optional<std::string>& flag,
                                        const std::function<const char*(const char*)>& env);

// The first shipped language of asked, each tried as ll_CC@mod, ll_CC, ll@mod and ll; "en" when none is.
std::string pickLanguage(const std::vector<std::string>& asked, const std::function<bool(const std::string&)>& shipped);

// The catalogues' folder: ZORBEL_LOCALE_DIR when set, else ../locale beside the assets (share/locale when
// installed, the build's locale folder in a build tree).
std::filesystem::path findLocaleDir(const char* envValue, const std::filesystem::path& assetRoot);

// The catalogue file of a language.
std::filesystem::path cataloguePath(const std::filesystem::path& localeDir, const std::string& language);

// Puts the catalogue of language in use and returns the language in use: "en" when it is "en" or its
// catalogue cannot be read, which is said in one line.
std::string useLanguage(const std::string& language, const std::filesystem::path& localeDir,
                        const std::function<void(const std::string&)>& say);

// The language of --language or the environment put in use, with its catalogue from localeDir; the one in use.
std::string startLanguage(const std::optional<std::string>& flag, const std::filesystem::path& localeDir,
                          const std::function<void(const std::string&)>& say);

// The languages this build ships (po/LINGUAS, those with a catalogue).
const std::vector<std::string>& shippedLanguages();

}  // namespace zorbel::shell
