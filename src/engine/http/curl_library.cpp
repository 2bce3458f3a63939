// libcurl opened at run time and its functions looked up on first use.
#include "engine/http/curl_library.hpp"

#include "engine/shared_library.hpp"

namespace zorbel::engine {

// Opens libcurl, fills a table with its functions, runs its global initialisation and hands out
// that one table. The first call does all the work and later calls return the same result, a
// failure included, so nothing is tried again. Callers must check ok before using a pointer, and
// find the reason in error when it is false.
const Curl& curl() {
  static const Curl loaded = [] {
    Curl c;
    // Static so that it outlives this lambda: the pointers bound below lead into the library.
    static SharedLibrary library;
    if (!library.open({"libcurl.so.4", "libcurl-gnutls.so.4"}, c.error)) return c;
    // The chain stops at the first function not found, so the table may be partly filled while ok
    // stays false.
    const bool found = library.bind(c.global_init, "curl_global_init") && library.bind(c.easy_init, "curl_easy_init") &&
                       library.bind(c.easy_cleanup, "curl_easy_cleanup") &&
                       library.bind(c.easy_setopt, "curl_easy_setopt") &&
                       library.bind(c.easy_getinfo, "curl_easy_getinfo") &&
                       library.bind(c.easy_strerror, "curl_easy_strerror") &&
                       library.bind(c.multi_init, "curl_multi_init") &&
                       library.bind(c.multi_cleanup, "curl_multi_cleanup") &&
                       library.bind(c.multi_add_handle, "curl_multi_add_handle") &&
                       library.bind(c.multi_remove_handle, "curl_multi_remove_handle") &&
                       library.bind(c.multi_perform, "curl_multi_perform") &&
                       library.bind(c.multi_info_read, "curl_multi_info_read") &&
                       library.bind(c.multi_strerror, "curl_multi_strerror") &&
                       library.bind(c.slist_append, "curl_slist_append") &&
                       library.bind(c.slist_free_all, "curl_slist_free_all") && library.bind(c.url, "curl_url") &&
                       library.bind(c.url_cleanup, "curl_url_cleanup") && library.bind(c.url_set, "curl_url_set") &&
                       library.bind(c.url_get, "curl_url_get") && library.bind(c.free, "curl_free");
    if (!found) {
      c.error = "libcurl lacks a function this program needs";
      return c;
    }
    // libcurl wants this done before its other functions are used, so ok is set only afterwards.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      c.error = "libcurl could not be initialised";
      return c;
    }
    c.ok = true;
    return c;
  }();
  return loaded;
}

}  // namespace zorbel::engine
