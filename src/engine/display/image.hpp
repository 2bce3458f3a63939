// A picture from the assets, at its own size or at a given one.
#pragma once
#include <string>

#include "engine/display/display_object.hpp"

namespace zorbel::engine {

// A picture from the assets, drawn at its own size or at a given one. A file that
// could not be found is drawn as a plain placeholder of the same size.
class Image : public DisplayObject {
 public:
  Image(std::string file, double w, double h, bool missing)
      : DisplayObject(NodeKind::Image), file_(std::move(file)), w_(w), h_(h), missing_(missing) {}

  const std::string& file() const { return file_; }
  bool missing() const { return missing_; }
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) {
    if (w != w_ || h != h_) { w_ = w; h_ = h; invalidate(); }
  }

 protected:
  Image(NodeKind kind, std::string file, double w, double h, bool missing)
      : DisplayObject(kind), file_(std::move(file)), w_(w), h_(h), missing_(missing) {}
  void setFile(std::string file, bool missing) {
    if (file != file_ || missing != missing_) {
      file_ = std::move(file);
      missing_ = missing;
      invalidate();
    }
  }

 private:
  std::string file_;
  double w_, h_;
  bool missing_;
};

}  // namespace zorbel::engine
