// A text node and the text measurer the backend provides.
#pragma once
#include <string>

#include "engine/display/color.hpp"
#include "engine/display/display_object.hpp"

namespace zorbel::engine {

struct TextSize {
  double w = 0;
  double h = 0;
};

// Measures text in content units; the drawing backend provides it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of `text` (UTF-8) in the named font at `size` content units.
  virtual TextSize measure(const std::string& font, double size, const std::string& text) const = 0;
};

// One line of UTF-8 text in a named font, size and colour.
class Text : public DisplayObject {
 public:
  Text(const TextMeasurer* measurer, std::string text, std::string font, double size)
      : DisplayObject(NodeKind::Text), measurer_(measurer), text_(std::move(text)), font_(std::move(font)), size_(size) {
    remeasure();
  }

  const std::string& text() const { return text_; }
  const std::string& font() const { return font_; }
  double fontSize() const { return size_; }
  Color color() const { return color_; }
  bool embossed() const { return embossed_; }

  void setText(std::string t) {
    if (t != text_) { text_ = std::move(t); remeasure(); invalidate(); }
  }
  void setColor(Color c) { if (!(c == color_)) { color_ = c; invalidate(); } }
  void setEmbossed(bool e) { if (e != embossed_) { embossed_ = e; invalidate(); } }
  void setFontSize(double s) { if (s != size_) { size_ = s; remeasure(); invalidate(); } }

  double width() const override { return w_; }
  double height() const override { return h_; }

 private:
  void remeasure() {
    if (measurer_ != nullptr) {
      const TextSize s = measurer_->measure(font_, size_, text_);
      w_ = s.w;
      h_ = s.h;
    } else {
      // Without a backend, an estimate keeps layout and hit tests sensible.
      w_ = 0.55 * size_ * static_cast<double>(text_.size());
      h_ = 1.2 * size_;
    }
  }
  const TextMeasurer* measurer_;
  std::string text_, font_;
  double size_;
  Color color_{255, 255, 255, 255};
  bool embossed_ = false;
  double w_ = 0, h_ = 0;
};

}  // namespace zorbel::engine
