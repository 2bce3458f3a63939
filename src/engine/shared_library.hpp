// An optional library opened at run time rather than linked.
#pragma once
#include <initializer_list>
#include <string>

namespace zorbel::engine {

// An optional library opened at run time rather than linked, so that a program start
// need not load it (and all it depends on) before the first frame. Once opened it stays
// loaded for the rest of the run: its functions may be called while the program ends.
class SharedLibrary {
 public:
  // Opens the first of `names` that loads; false, and why in `error`, when none does.
  bool open(std::initializer_list<const char*> names, std::string& error);
  bool isOpen() const { return handle_ != nullptr; }
  // Points `fn` at the library's function `name`; false when it has none.
  template <class Fn>
  bool bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(symbol(name));
    return fn != nullptr;
  }

 private:
  void* symbol(const char* name) const;
  void* handle_ = nullptr;
};

}  // namespace zorbel::engine
