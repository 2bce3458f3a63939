// The rate-this-app prompt and the store and social links.
#include "menus/rate_this_app.hpp"

#include "data/boxes.hpp"
#include "engine/text/text.hpp"
#include "engine/alerts.hpp"
#include "engine/http/http_url.hpp"
#include "engine/log.hpp"
#include "engine/number_text.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "engine/urls.hpp"

namespace zorbel::menus {

namespace {

// Both review forms share this path and the query; only the scheme and the host differ between the
// store app and the web.
constexpr const char* kReviewPath = "/WebObjects/MZStore.woa/wa/viewContentsUserReviews";

// The counter after "Ok": never ask again.
constexpr double kNeverAgain = 5;

// Opens the box itself instead of taking one, because the prompt's button handler has no box to
// pass: the one in rateThis is local and is not captured.
void storeTime(engine::Store& store, double time) {
  engine::Box box = store.openBox(data::myRateBox);
  box.store(data::rateTimeKey, time);
  box.save();
}

}  // namespace

Platform platformOf(const std::string& platformName) {
  // The match is exact, case included: "android" falls through to Other and so ends up with the
  // web review form.
  if (platformName == "iPhone OS") return Platform::Ios;
  if (platformName == "Android") return Platform::Android;
  return Platform::Other;
}

StoreLink rateLinkFor(Platform platform) {
  switch (platform) {
    case Platform::Ios:
      return StoreLink::IosReview;
    case Platform::Android:
      return StoreLink::AndroidStore;
    case Platform::Other:
      break;
  }
  return StoreLink::WebReview;
}

// The review page's query: its type and the app's id, encoded by the builder.
std::vector<engine::QueryPart> reviewQuery(const std::string& storeId) {
  return {{"type", "Purple Software", true}, {"id", storeId, true}};
}

std::optional<std::string> iosReviewLink(const std::string& appHost, const std::string& storeId) {
  return engine::buildLink("itms-apps", appHost, kReviewPath, reviewQuery(storeId));
}

std::string androidStoreLink(const std::string& packageId) { return "market://details?id=" + packageId; }

std::optional<std::string> webReviewLink(const std::string& webHost, const std::string& storeId) {
  return engine::buildLink("http", webHost, kReviewPath, reviewQuery(storeId));
}

std::string socialAppLink(const std::string& pageId) { return "fb://page/" + pageId; }

std::optional<std::string> socialWebPage(const std::string& webHost) {
  return engine::buildLink("http", webHost, "/Zorbel", {});
}

std::optional<std::string> StoreLinks::build(StoreLink form, const std::string& packageId,
                                             const std::string& storeId) const {
  switch (form) {
    case StoreLink::IosReview:
      // The host is looked up only in the branches that use it, so the Android form needs no
      // setting and always yields a link.
      if (auto host = settings_->requireHost("storeAppHost")) return iosReviewLink(*host, storeId);
      return std::nullopt;
    case StoreLink::AndroidStore:
      return androidStoreLink(packageId);
    case StoreLink::WebReview:
      if (auto host = settings_->requireHost("storeWebHost")) return webReviewLink(*host, storeId);
      return std::nullopt;
  }
  return std::nullopt;
}

bool StoreLinks::open(StoreLink form, const std::string& packageId, const std::string& storeId) const {
  const auto link = build(form, packageId, storeId);
  // A missing link ends the test here, so the URL opener is never handed an empty optional.
  return link && urls_->open(*link);
}

bool StoreLinks::likeUs(Platform platform) const {
  if (platform == Platform::Ios) {
    // Without the page id the app link cannot be made, so the web page serves as for a failed link.
    if (auto page = settings_->require("socialPageId"); page && urls_->open(socialAppLink(*page))) return true;
  }
  // Reached on iOS as well, when the page id is missing or the app link did not open. A missing
  // host leaves `page` empty and the result false.
  const auto host = settings_->requireHost("socialWebHost");
  const auto page = host ? socialWebPage(*host) : std::nullopt;
  return page && urls_->open(*page);
}

rateThisApp::rateThisApp(engine::Store& store, engine::Alerts& alerts, engine::Log& log, StoreLinks links,
                         Platform platform)
    : store_(store), alerts_(alerts), log_(log), links_(links), platform_(platform) {}

// The stored number decides the step. Starting from an empty box, three calls store 1, 2 and 3
// without showing anything, and the fourth shows the prompt. After that the number changes only
// through the button pressed, or stays at 3.
void rateThisApp::rateThis(const RateIds& ids) {
  engine::Box box = store_.openBox(data::myRateBox);
  const engine::Read<double> time = box.readNumber(data::rateTimeKey);
  if (!time) {
    box.store(data::rateTimeKey, 1);
    box.save();
    return;
  }
  // Exact comparison of doubles holds here because small whole numbers are represented exactly.
  if (*time == kNeverAgain) return;
  if (*time == 1 || *time == 2) {
    box.store(data::rateTimeKey, *time + 1);
    box.save();
    return;
  }
  // The counter is not advanced here. Until a button is handled it stays at 3, so a prompt that
  // gets no answer is shown again on the next call.
  if (*time == 3) {
    showPrompt(ids);
    return;
  }
  // Only 1, 2, 3 and 5 are ever stored; anything else is not ours, so the counting starts over.
  log_.line("rate: myRate time holds " + engine::numberText(*time) + "; the counting starts over");
  // A stored 4 or 2.5, for example, lands here and becomes 1, so the prompt is again three calls
  // away.
  box.store(data::rateTimeKey, 1);
  box.save();
}

void rateThisApp::showPrompt(const RateIds& ids) {
  std::string androidId;
  if (ids.android) {
    androidId = *ids.android;
  } else {
    androidId = "NO_ANDROID_ID";
    log_.line("######## NO ANDROID ID");
  }
  std::string iosId;
  if (ids.ios) {
    iosId = *ids.ios;
  } else {
    iosId = "NO_IOS_ID";
    log_.line("######## NO IOs ID");
  }
  const StoreLink form = platform_ == Platform::Android ? StoreLink::AndroidStore : StoreLink::IosReview;
  // The handler captures these pointers and copies of the links and ids, not `this` or `ids`, so
  // it can run after this call has returned. The store and the log must still be alive then.
  engine::Store* store = &store_;
  engine::Log* log = &log_;
  // TRANSLATORS: the rating prompt; "Ok" opens the store, "Later" asks again another day.
  alerts_.show(engine::tr("Like this App?"), engine::tr("Be sure to leave us a 5 star review"),
               {engine::tr("Ok"), engine::tr("Later")},
               [store, log, links = links_, form, androidId, iosId](int button) {
                 // Buttons count from 1 in the order of the labels above. The 5 is stored whether
                 // or not a link opened, so "Ok" ends the asking either way.
                 if (button == 1) {
                   links.open(form, androidId, iosId);
                   storeTime(*store, kNeverAgain);
                 } else if (button == 2) {
                   log->line("later was pressed");
                   // Back to 1 rather than to an empty box: the next two calls store 2 and 3, and
                   // the third prompts again.
                   storeTime(*store, 1);
                 }
               });
}

}  // namespace zorbel::menus
