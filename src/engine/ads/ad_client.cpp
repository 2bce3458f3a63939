#include "engine/ads/ad_client.hpp"

#include "engine/engine.hpp"

namespace zorbel::engine {

// Interim client until the advert service lands: it records the requests only.
struct AdClient::Impl {
  nlohmann::json events = nlohmann::json{{"banners", nlohmann::json::array()},
                                         {"fullscreen", nlohmann::json::array()},
                                         {"links", nlohmann::json::array()}};
};

AdClient::AdClient(Engine& engine, bool serviceHasAdverts)
    : engine_(engine), hasAdverts_(serviceHasAdverts), impl_(std::make_unique<Impl>()) {}
AdClient::~AdClient() = default;

void AdClient::start(const std::map<std::string, std::string>&, const std::string&) { started_ = true; }

void AdClient::banner(double cx, double cy, double w, double h) {
  impl_->events["banners"].push_back({{"x", cx}, {"y", cy}, {"w", w}, {"h", h}});
}

void AdClient::fullScreen() { impl_->events["fullscreen"].push_back({{"requested", true}}); }

void AdClient::openAdLink() { impl_->events["links"].push_back({{"requested", true}}); }

nlohmann::json AdClient::drainEvents() {
  nlohmann::json out = impl_->events;
  impl_ = std::make_unique<Impl>();
  return out;
}

}  // namespace zorbel::engine
