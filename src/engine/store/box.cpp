// Box reads, each through one check, and the changes a save will write.
#include <cmath>

#include "engine/store/store.hpp"

namespace zorbel::engine {

// Typed reads all pass through lookup(), which finds the key in memory, asks unusable() whether
// the value suits the reader, and logs a line when it does not. Writes go the other way: store()
// changes the values in memory and notes the key in changes_, and save() hands those notes to the
// store. Storing a key also clears its unreadable mark, so a later read finds the new value.
std::optional<Missing> unusable(const Value& value, const Expect& expect) {
  switch (expect.kind) {
    case Expect::Kind::any: return std::nullopt;
    case Expect::Kind::boolean:
      if (std::holds_alternative<bool>(value)) return std::nullopt;
      return Missing::wrongType;
    case Expect::Kind::number: {
      const double* d = std::get_if<double>(&value);
      if (d == nullptr) return Missing::wrongType;
      // Both ends are included: with 0 to 10, 10 passes and 10.5 does not. A NaN fails the
      // comparison and so counts as out of range.
      if (*d >= expect.lo && *d <= expect.hi) return std::nullopt;
      return Missing::outOfRange;
    }
  }
  return Missing::wrongType;
}

Read<Value> Box::lookup(std::string_view key, const Expect& expect) const {
  Log& log = store_->log_;
  const std::string prefix = "saved data: box " + name_ + " key " + std::string(key) + " holds ";
  const auto it = values_.find(std::string(key));
  if (it == values_.end()) {
    const auto bad = unreadable_.find(key);
    if (bad == unreadable_.end()) return Missing::absent;
    log.line(prefix + bad->second + "; treated as missing");
    return Missing::wrongType;
  }
  const std::optional<Missing> why = unusable(it->second, expect);
  if (!why) return it->second;
  if (*why == Missing::outOfRange) {
    log.line(prefix + toJson(it->second).dump() + ", outside " + toJson(expect.lo).dump() + " to " +
             toJson(expect.hi).dump() + "; treated as missing");
  } else {
    log.line(prefix + (expect.kind == Expect::Kind::number ? "a boolean, not a number" : "a number, not a boolean") +
             "; treated as missing");
  }
  return *why;
}

Read<Value> Box::read(std::string_view key) const { return lookup(key, Expect::anything()); }

Read<double> Box::readNumber(std::string_view key) const { return readNumberIn(key, Expect::number().lo, Expect::number().hi); }

Read<double> Box::readNumberIn(std::string_view key, double lo, double hi) const {
  const Read<Value> r = lookup(key, Expect::numberIn(lo, hi));
  if (!r) return r.why();
  return std::get<double>(*r);
}

Read<bool> Box::readBool(std::string_view key) const {
  const Read<Value> r = lookup(key, Expect::boolean());
  if (!r) return r.why();
  return std::get<bool>(*r);
}

bool Box::store(std::string_view key, Value value) {
  if (const double* d = std::get_if<double>(&value); d != nullptr && !std::isfinite(*d)) {
    store_->log_.line("saved data: refused a number that is not finite for box " + name_ + " key " +
                      std::string(key) + "; the old value stays");
    return false;
  }
  std::string k(key);
  unreadable_.erase(k);
  values_.insert_or_assign(k, value);
  // This replaces the whole earlier change, so a max mark left by storeMax() on the same key is
  // gone and the save writes this value as it stands.
  changes_.insert_or_assign(std::move(k), Change{value, false, Expect::anything()});
  return true;
}

bool Box::storeIfNew(std::string_view key, Value value) {
  // An unreadable key is not in values_, so it counts as new and is overwritten.
  if (values_.contains(std::string(key))) return false;
  return store(key, value);
}

bool Box::storeMax(std::string_view key, double value, double lo, double hi) {
  if (!store(key, value)) return false;
  // store() has just put a plain change under this key, so find() cannot miss, and the max mark
  // has to be set after it. The comparison with the file waits for the save.
  Change& change = changes_.find(key)->second;
  change.max = true;
  change.range = Expect::numberIn(lo, hi);
  return true;
}

bool Box::save() {
  Changes changes;
  // The changes leave the box before the outcome is known; after a failure they live on in the
  // store, not here.
  changes.swap(changes_);
  return store_->saveBox(name_, std::move(changes));
}

// ---- JSON ----

namespace {

// Whole numbers that fit a 64-bit integer print as one.
bool wholeInteger(double x) {
  // The upper bound is excluded because 2^63 itself does not fit. The range test also turns away
  // infinities, which trunc() leaves unchanged.
  return std::trunc(x) == x && x >= -9223372036854775808.0 && x < 9223372036854775808.0;
}

}  // namespace

nlohmann::json toJson(const Value& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b;
  const double d = std::get<double>(value);
  if (wholeInteger(d)) return static_cast<std::int64_t>(d);
  return d;
}

nlohmann::json toJson(const std::map<std::string, Value>& values) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : values) out[key] = toJson(value);
  return out;
}

}  // namespace zorbel::engine
