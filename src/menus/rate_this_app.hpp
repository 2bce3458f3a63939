// The rate-this-app prompt, its counter box and the product's store links.
#pragma once
#include <optional>
#include <string>

namespace zorbel::engine {
class Alerts;
class Log;
class Settings;
class Store;
class Urls;
}  // namespace zorbel::engine

namespace zorbel::menus {

// The product's ids in the two stores; either may be absent.
struct RateIds {
  std::optional<std::string> android;  // the package name on Android
  std::optional<std::string> ios;      // the numeric id in the iOS store, as text
};

enum class Platform { Ios, Android, Other };

// "iPhone OS" is iOS, "Android" is Android, any other name is neither.
Platform platformOf(const std::string& platformName);

// The three store link forms.
enum class StoreLink { IosReview, AndroidStore, WebReview };

// The form "Rate it" opens on a platform.
StoreLink rateLinkFor(Platform platform);

// The links with a host are put together by the URL builder, the host held to the same rule
// as the tracking host's; nothing when it is not a host.
// The store's review page for the app, opened in the store app on iOS.
std::optional<std::string> iosReviewLink(const std::string& appHost, const std::string& storeId);
// The product's page in the Android store.
std::string androidStoreLink(const std::string& packageId);
// The store's review page for the app, on the web.
std::optional<std::string> webReviewLink(const std::string& webHost, const std::string& storeId);
// The product's page in the social network's app.
std::string socialAppLink(const std::string& pageId);
// The product's page on the social network's web site.
std::optional<std::string> socialWebPage(const std::string& webHost);

// Opens the store and social links, with hosts and the page id from the product's settings.
// A host or id that is missing, or a host that is not one, is said once by its setting's name
// and nothing is opened.
class StoreLinks {
 public:
  // Borrows both; they must outlive every copy.
  StoreLinks(const engine::Settings& settings, engine::Urls& urls) : settings_(&settings), urls_(&urls) {}

  // The link of a form with these ids, or nothing when the host it needs is missing (said once).
  std::optional<std::string> build(StoreLink form, const std::string& packageId, const std::string& storeId) const;
  // Opens the link of a form; false when it could not be built or opened.
  bool open(StoreLink form, const std::string& packageId, const std::string& storeId) const;
  // "Like Us": on iOS the social app link, then the web page when that fails; elsewhere the web page.
  bool likeUs(Platform platform) const;

 private:
  const engine::Settings* settings_;
  engine::Urls* urls_;
};

// The rating prompt: counts the runs that reach the menu in the box `myRate` and now and
// then asks for a review.
class rateThisApp {
 public:
  // Borrows everything; all of it lives for the run.
  rateThisApp(engine::Store& store, engine::Alerts& alerts, engine::Log& log, StoreLinks links,
              Platform platform);

  // Advances the prompt counter, or shows the prompt when it is due.
  void rateThis(const RateIds& ids);

 private:
  void showPrompt(const RateIds& ids);

  engine::Store& store_;
  engine::Alerts& alerts_;
  engine::Log& log_;
  StoreLinks links_;
  Platform platform_;
};

}  // namespace zorbel::menus
