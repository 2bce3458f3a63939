// The .mo reader (the GNU catalogue layout: a header, two tables of lengths and offsets, the strings) and the
// plural rule of its header, a small C expression in n.
#include "engine/text/catalogue.hpp"

#include <cstdint>
#include <optional>

namespace zorbel::engine {

// ---- the plural rule ----

// The header's "plural=" expression, parsed once into a tree and evaluated for each count.
class PluralRule {
 public:
  // Succeeds only if the whole text is one expression: the check of pos_ against the end refuses
  // "n != 1 n", where a valid rule is followed by something unread. A null result is the only sign
  // of failure, so a returned rule has a valid root_ for form() to start from.
  static std::unique_ptr<PluralRule> parse(std::string_view expr, unsigned long forms) {
    auto rule = std::unique_ptr<PluralRule>(new PluralRule);
    rule->src_ = expr;
    rule->forms_ = forms;
    const auto root = rule->ternary(0);
    rule->skipSpace();
    if (!root || rule->pos_ != rule->src_.size()) return nullptr;
    rule->root_ = *root;
    return rule;
  }

  // The index of the form for n, kept inside the forms there are.
  unsigned long form(unsigned long n) const {
    // With "n != 1" and two forms, n = 1 gives 0 and n = 5 gives 1. A rule that yields 2 there
    // falls back to form 0.
    const unsigned long f = eval(root_, n);
    return f < forms_ ? f : 0;
  }

 private:
  // One step of the expression. a, b and c are indices into nodes_ rather than pointers, because
  // the vector may move its nodes while parsing adds more; -1 marks an operand the operator does
  // not have.
  struct Node {
    char op;  // 'n', '#' (a number), '?', '!' or a binary operator ('|' for ||, '&' for &&, '=' for ==, 'N' for
              // !=, 'l' for <=, 'g' for >=, and < > + - * / %)
    unsigned long value = 0;
    int a = -1, b = -1, c = -1;
  };

  unsigned long eval(int i, unsigned long n) const {
    const Node& x = nodes_[static_cast<std::size_t>(i)];
    switch (x.op) {
      case 'n': return n;
      case '#': return x.value;
      case '!': return eval(x.a, n) == 0;
      // Only the chosen branch is evaluated.
      case '?': return eval(x.a, n) != 0 ? eval(x.b, n) : eval(x.c, n);
      case '|': return eval(x.a, n) != 0 || eval(x.b, n) != 0;
      case '&': return eval(x.a, n) != 0 && eval(x.b, n) != 0;
      default: break;
    }
    const unsigned long l = eval(x.a, n), r = eval(x.b, n);
    switch (x.op) {
      case '=': return l == r;
      case 'N': return l != r;
      case '<': return l < r;
      case '>': return l > r;
      case 'l': return l <= r;
      case 'g': return l >= r;
      case '+': return l + r;
      // Unsigned, so a smaller left side wraps to a huge number instead of going negative.
      case '-': return l - r;
      case '*': return l * r;
      // The rule comes from a file, so a zero divisor is given the value 0 here and for %, where
      // plain C++ would be undefined.
      case '/': return r == 0 ? 0 : l / r;
      case '%': return r == 0 ? 0 : l % r;
      default: return 0;
    }
  }

  int add(Node n) {
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size()) - 1;
  }
  void skipSpace() {
    while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\n')) ++pos_;
  }
  // Consumes tok if it comes next. On a mismatch only the spaces before it have been passed, so
  // the caller can go on to try another token at the same place.
  bool take(std::string_view tok) {
    skipSpace();
    if (src_.substr(pos_, tok.size()) != tok) return false;
    pos_ += tok.size();
    return true;
  }

  // Precedence climbing over the binary operators, lowest first.
  std::optional<int> ternary(int depth) {
    // Each nested branch, parenthesis or "!" raises depth, so a deeply nested expression is
    // refused before it can exhaust the stack.
    if (depth > 64) return std::nullopt;
    auto cond = binary(0, depth);
    if (!cond) return std::nullopt;
    if (!take("?")) return cond;
    auto yes = ternary(depth + 1);
    if (!yes || !take(":")) return std::nullopt;
    // The else branch is itself a full ternary, so "a ? 0 : b ? 1 : 2" groups as "a ? 0 : (b ? 1 :
    // 2)".
    auto no = ternary(depth + 1);
    if (!no) return std::nullopt;
    return add({'?', 0, *cond, *yes, *no});
  }

  // Each level parses its operands one level tighter. "n%10==1 && n%100!=11" is split at && on
  // level 1, at == and != on level 2, and at % on level 5.
  std::optional<int> binary(int level, int depth) {
    static constexpr std::string_view levels[][3] = {
        {"||", "", ""}, {"&&", "", ""}, {"==", "!=", ""}, {"<=", ">=", ""}, {"+", "-", ""}, {"*", "/", "%"}};
    static constexpr char codes[][3] = {{'|', 0, 0}, {'&', 0, 0}, {'=', 'N', 0}, {'l', 'g', 0}, {'+', '-', 0},
                                        {'*', '/', '%'}};
    if (level == 6) return unary(depth);
    auto left = binary(level + 1, depth);
    // Folding each new operand into left makes operators of one level group from the left: 10 - 3
    // - 2 becomes (10 - 3) - 2, which is 5.
    while (left) {
      char found = 0;
      for (int k = 0; k < 3 && !found; ++k)
        if (!levels[level][k].empty() && take(levels[level][k])) found = codes[level][k];
      // < and > share the level of <= and >=, taken after them so that "<=" is not read as "<".
      if (!found && level == 3) {
        skipSpace();
        if (pos_ < src_.size() && (src_[pos_] == '<' || src_[pos_] == '>')) found = src_[pos_++];
      }
      if (!found) break;
      auto right = binary(level + 1, depth);
      if (!right) return std::nullopt;
      left = add({found, 0, *left, *right});
    }
    return left;
  }

  std::optional<int> unary(int depth) {
    if (depth > 64) return std::nullopt;
    if (take("!")) {
      auto x = unary(depth + 1);
      if (!x) return std::nullopt;
      return add({'!', 0, *x});
    }
    if (take("(")) {
      auto x = ternary(depth + 1);
      if (!x || !take(")")) return std::nullopt;
      // Parentheses need no node of their own, since the shape of the tree already holds the
      // grouping.
      return x;
    }
    if (take("n")) return add({'n'});
    skipSpace();
    if (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9') {
      unsigned long v = 0;
      // Stops after the digit that brings v to 1000000 or more, which keeps v from overflowing. A
      // longer number leaves digits unread, and the parse then fails on them.
      while (pos_ < src_.size() && src_[pos_] >= '0' && src_[pos_] <= '9' && v < 1000000)
        v = v * 10 + static_cast<unsigned long>(src_[pos_++] - '0');
      return add({'#', v});
    }
    return std::nullopt;
  }

  std::string src_;
  std::size_t pos_ = 0;
  unsigned long forms_ = 2;
  std::vector<Node> nodes_;
  int root_ = -1;
};

// ---- the .mo file ----

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// What the magic number looks like when a file of the opposite byte order is read as
// little-endian.
constexpr std::uint32_t kSwapped = 0xde120495;
constexpr char kContextEnd = '\x04';

std::optional<std::uint32_t> word(std::string_view b, std::size_t at, bool swap) {
  // Written as a subtraction after the first test, so that an offset near the top of the range
  // cannot wrap as at + 4 could.
  if (at > b.size() || b.size() - at < 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // Through unsigned char first, or a byte of 0x80 and above could be sign-extended and set the
    // higher bits of the word.
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]));
    // The bytes 01 00 00 00 give 1 without swap, and 00 00 00 01 give 1 with it.
    v |= swap ? byte << (8 * (3 - i)) : byte << (8 * i);
  }
  return v;
}

// The string of table entry i, if it lies inside the file and ends in its NUL.
std::optional<std::string_view> entry(std::string_view b, std::uint32_t table, std::uint32_t i, bool swap) {
  const std::size_t at = static_cast<std::size_t>(table) + static_cast<std::size_t>(i) * 8;
  const auto len = word(b, at, swap);
  const auto off = word(b, at + 4, swap);
  if (!len || !off) return std::nullopt;
  // The <= keeps room for the closing NUL: in a file of 100 bytes with an offset of 90, a length
  // of 9 puts the NUL at byte 99, while a length of 10 is refused.
  if (*off > b.size() || b.size() - *off <= *len || b[*off + *len] != '\0') return std::nullopt;
  // A view into the file's bytes, so parse() copies what it keeps.
  return b.substr(*off, *len);
}

// The value of one header field ("Plural-Forms"), without the field's name.
std::string_view headerField(std::string_view header, std::string_view name) {
  // The name must start a line and be followed directly by its colon. The value keeps its leading
  // space, and a field that is absent gives an empty view.
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(at, end - at);
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':')
      return line.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

}  // namespace

// These are defined here because destroying the unique_ptr to PluralRule needs the complete class,
// which the header only declares.
Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;
Catalogue::Catalogue(Catalogue&&) noexcept = default;
Catalogue& Catalogue::operator=(Catalogue&&) noexcept = default;

std::string Catalogue::parse(std::string_view b, std::string_view domain) {
  // Emptied before any check, so a failed parse leaves an empty catalogue, whose lookups return
  // the English, and not the previous contents.
  entries_.clear();
  plural_.reset();
  const auto magic = word(b, 0, false);
  if (!magic || (*magic != kMagic && *magic != kSwapped)) return "not a message catalogue";
  const bool swap = *magic == kSwapped;
  const auto revision = word(b, 4, swap);
  const auto count = word(b, 8, swap);
  const auto originals = word(b, 12, swap);
  const auto translations = word(b, 16, swap);
  if (!revision || !count || !originals || !translations) return "truncated";
  // Only the upper 16 bits must be zero; a different lower half is accepted.
  if ((*revision >> 16) != 0) return "an unknown catalogue revision";
  std::unordered_map<std::string, std::vector<std::string>> entries;
  std::string_view header;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto key = entry(b, *originals, i, swap);
    const auto value = entry(b, *translations, i, swap);
    if (!key || !value) return "truncated";
    if (key->empty()) {
      // The entry with the empty msgid is the header. It is kept out of the map, so looking up an
      // empty text does not return it.
      header = *value;
      continue;
    }
    // The key is context EOT msgid NUL plural; a lookup goes by context and msgid.
    const std::string_view id = key->substr(0, key->find('\0'));
    std::vector<std::string> forms;
    std::size_t at = 0;
    // The <= lets an empty value yield one empty form and keeps an empty last form, so the indices
    // still match the plural rule's.
    while (at <= value->size()) {
      std::size_t end = value->find('\0', at);
      if (end == std::string_view::npos) end = value->size();
      forms.emplace_back(value->substr(at, end - at));
      at = end + 1;
    }
    // The first entry wins if two share a context and msgid.
    entries.emplace(std::string(id), std::move(forms));
  }
  // The template names the program first in Project-Id-Version, and msginit keeps it.
  std::string_view project = headerField(header, "Project-Id-Version");
  while (!project.empty() && project.front() == ' ') project.remove_prefix(1);
  // "Project-Id-Version: game 1.2" leaves "game" to compare with domain.
  project = project.substr(0, project.find(' '));
  if (project != domain) return "a catalogue of " + (project.empty() ? std::string("no program") : std::string(project));
  std::string_view pf = headerField(header, "Plural-Forms");
  unsigned long forms = 2;
  std::unique_ptr<PluralRule> rule;
  if (const auto np = pf.find("nplurals="); np != std::string_view::npos) {
    forms = 0;
    // The bound stops after three digits at most, so forms cannot overflow.
    for (std::size_t i = np + 9; i < pf.size() && pf[i] >= '0' && pf[i] <= '9' && forms < 100; ++i)
      forms = forms * 10 + static_cast<unsigned long>(pf[i] - '0');
  }
  // This does not match inside "nplurals=", where an s stands before the equals sign. A count of
  // zero forms takes the default rule below.
  if (const auto p = pf.find("plural="); p != std::string_view::npos && forms > 0) {
    std::string_view expr = pf.substr(p + 7);
    expr = expr.substr(0, expr.find(';'));
    rule = PluralRule::parse(expr, forms);
    if (!rule) return "a plural rule that cannot be read";
  } else {
    rule = PluralRule::parse("n != 1", 2);
  }
  // Reached only once every check has passed, so entries and rule change together.
  entries_ = std::move(entries);
  plural_ = std::move(rule);
  return {};
}

std::string_view Catalogue::find(std::string_view context, std::string_view msgid) const {
  if (entries_.empty()) return msgid;
  std::string key;
  if (!context.empty()) {
    key.assign(context);
    key += kContextEnd;
  }
  key += msgid;
  const auto it = entries_.find(key);
  // An empty translation counts as not yet translated and shows msgid.
  if (it == entries_.end() || it->second.empty() || it->second.front().empty()) return msgid;
  return it->second.front();
}

std::string_view Catalogue::findPlural(std::string_view singular, std::string_view plural, unsigned long n) const {
  const std::string_view english = n == 1 ? singular : plural;
  if (entries_.empty() || !plural_) return english;
  // Plural entries are looked up by the singular alone, without a context.
  const auto it = entries_.find(std::string(singular));
  if (it == entries_.end()) return english;
  const unsigned long f = plural_->form(n);
  // An entry may hold fewer forms than the rule can choose.
  if (f >= it->second.size() || it->second[f].empty()) return english;
  return it->second[f];
}

namespace {
Catalogue& inUse() {
  static Catalogue c;
  return c;
}
}  // namespace

const Catalogue& Catalogue::current() { return inUse(); }
// Replacing the catalogue ends the views that earlier lookups returned from it.
void Catalogue::use(Catalogue c) { inUse() = std::move(c); }

}  // namespace zorbel::engine
