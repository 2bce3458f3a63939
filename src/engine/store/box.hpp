// One named box of saved values, and what reading a value gives.
#pragma once
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace zorbel::engine {

// A saved value: numbers are doubles (whole numbers read back as whole), or booleans.
using Value = std::variant<bool, double>;

// Whole numbers as JSON integers, fractions as JSON numbers, booleans as booleans.
nlohmann::json toJson(const Value& value);

// A box's content as one JSON object.
nlohmann::json toJson(const std::map<std::string, Value>& values);

// Why a read found no usable value.
enum class Missing {
  absent,      // the box has no such key
  wrongType,   // the key holds something else: the other type, or what the game never stores
  outOfRange,  // a number outside the range the reader asked for
};

// What a read gives: the value, or why there is none.
template <class T>
class Read {
 public:
  Read(T value) : value_(std::move(value)) {}  // NOLINT: a value reads as itself
  Read(Missing why) : why_(why) {}             // NOLINT: so does a reason

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T& value() const { return value_.value(); }
  T value_or(T fallback) const { return value_.value_or(std::move(fallback)); }
  // Why there is no value; absent when there is one.
  Missing why() const { return why_; }
  // No such key at all: the one case the store has not already explained in a line.
  bool absent() const { return !value_ && why_ == Missing::absent; }
  // The value alone, for callers that need not know why it is missing.
  operator std::optional<T>() const { return value_; }  // NOLINT: a read is an optional with a reason

  friend bool operator==(const Read& a, const std::optional<T>& b) { return a.value_ == b; }

 private:
  std::optional<T> value_;
  Missing why_ = Missing::absent;
};

// What a reader accepts: a kind, and for numbers a closed range.
struct Expect {
  enum class Kind { any, number, boolean };
  Kind kind = Kind::any;
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();

  static Expect anything() { return {}; }
  static Expect number() { return {Kind::number}; }
  static Expect numberIn(double lo, double hi) { return {Kind::number, lo, hi}; }
  static Expect boolean() { return {Kind::boolean}; }
};

// The one rule for whether a value is usable by a reader: nothing when it is, else why not.
std::optional<Missing> unusable(const Value& value, const Expect& expect);

class Store;

// One named box: a copy of its saved content, changed in memory until save().
// A save writes only the keys stored since the box was opened, so a box opened
// long ago never writes back what another process changed since. A box borrows
// its store, which must outlive it.
class Box {
 public:
  // The box name.
  const std::string& name() const { return name_; }

  // The stored value; a value on disk that the game cannot have is said in one line.
  Read<Value> read(std::string_view key) const;

  // The number under key; a wrong type is said in one line.
  Read<double> readNumber(std::string_view key) const;

  // The number under key when it lies in [lo, hi]; a wrong type or range is said in one line.
  Read<double> readNumberIn(std::string_view key, double lo, double hi) const;

  // The boolean under key; a wrong type is said in one line.
  Read<bool> readBool(std::string_view key) const;

  // Sets key in memory; false when a non-finite number is refused (one line, the old value stays).
  bool store(std::string_view key, Value value);

  // Whole-number convenience: store(key, 5000).
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  bool store(std::string_view key, I value) {
    return store(key, Value(static_cast<double>(value)));
  }

  // Sets key only when it has no readable value (a stored false or 0 stays); whether it stored.
  bool storeIfNew(std::string_view key, Value value);

  // Whole-number convenience: storeIfNew(key, 0).
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  bool storeIfNew(std::string_view key, I value) {
    return storeIfNew(key, Value(static_cast<double>(value)));
  }

  // Sets key like store(), for a key that never goes down: the save writes the larger of this
  // value and the file's, where a file value that is not a number in [lo, hi] counts as missing,
  // so a higher value another process saved meanwhile stays. False when refused, as store().
  bool storeMax(std::string_view key, double value, double lo, double hi);

  // Writes the keys stored since the box was opened in one transaction; false (and one line)
  // when they cannot be written, in which case the store keeps them for later opens and
  // writes them with its next successful save or retry.
  bool save();

  // The readable content in memory.
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  friend class Store;
  // A key stored since the box was opened, and how the save writes it.
  struct Change {
    Value value;
    bool max = false;  // write the larger of the file's value and this one
    Expect range;      // for max: a file value outside it counts as missing
  };
  using Changes = std::map<std::string, Change, std::less<>>;

  Box(Store& store, std::string name) : store_(&store), name_(std::move(name)) {}

  // The one read of a key: looks it up, checks it against expect, says in one line why it is unusable.
  Read<Value> lookup(std::string_view key, const Expect& expect) const;

  Store* store_;
  std::string name_;
  std::map<std::string, Value> values_;
  std::map<std::string, std::string, std::less<>> unreadable_;  // key -> what it holds
  Changes changes_;
};

}  // namespace zorbel::engine
