// One message catalogue read from a GNU .mo file, and the one in use.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorbel::engine {

class PluralRule;

class Catalogue {
 public:
  Catalogue();
  ~Catalogue();
  Catalogue(Catalogue&&) noexcept;
  Catalogue& operator=(Catalogue&&) noexcept;

  // Reads a .mo file's bytes of domain `domain`; an empty string when it holds, else why it does not.
  std::string parse(std::string_view bytes, std::string_view domain);

  // The translation of msgid in context, or msgid itself.
  std::string_view find(std::string_view context, std::string_view msgid) const;
  // The plural form for n, or the English form when there is none.
  std::string_view findPlural(std::string_view singular, std::string_view plural, unsigned long n) const;
  bool empty() const { return entries_.empty(); }

  // The catalogue every lookup goes through (empty: English).
  static const Catalogue& current();
  static void use(Catalogue c);

 private:
  std::unordered_map<std::string, std::vector<std::string>> entries_;  // key: context EOT msgid
  std::unique_ptr<PluralRule> plural_;
};

}  // namespace zorbel::engine
