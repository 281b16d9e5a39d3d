#pragma once
// The picture object of the host platform: an image that an object stores and
// hands back for the host to show. The library never decodes or draws it;
// the bytes and their format name mean something only to the host.
//
//   auto pic = OrvaForm::Create<OrvaForm::Picture>(bytesOfAnIcon, u"ico");
//   key->Picture(pic);
//   key->Picture() == pic;              // the same object, not a copy

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// A picture of the host platform, stored and handed back, never drawn.
class Picture : public Object {
 public:
  // The picture's bytes, as the host gave them.
  using Bytes = std::vector<std::uint8_t>;

  // An empty picture (no image); never fails.
  Picture() = default;
  // A picture of the given image bytes in the named format ("bmp", "ico",
  // ...; "" when unknown); the bytes are kept as given, never checked.
  explicit Picture(Bytes data, Text format = Text()) : data_(std::move(data)), format_(std::move(format)) {}

  // The image bytes as given.
  const Bytes& Data() const noexcept { return data_; }
  // The format name as given.
  const Text& Format() const noexcept { return format_; }
  // True when the picture holds no image bytes.
  bool IsEmpty() const noexcept { return data_.empty(); }

  Text TypeName() const override;

 private:
  Bytes data_;
  Text format_;
};

using PicturePtr = std::shared_ptr<Picture>;

}  // namespace OrvaForm
