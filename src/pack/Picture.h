// Pictures and picture groups (图片组EX).
//
// A picture is the encoded bytes it was made from (PNG or JPEG); the renderer
// decodes it on the window thread and caches the result by the picture's
// identity. Pictures are shared: a list or a component that shows one keeps it
// alive, so clearing the group it came from never leaves a dangling picture.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "base/Text.h"

namespace pack {

struct Picture {
    explicit Picture(Bytes data) : encoded(std::move(data)) {}
    const Bytes encoded;  // empty or undecodable bytes draw nothing
};
using PictureRef = std::shared_ptr<const Picture>;

inline PictureRef MakePicture(Bytes bytes) {
    return std::make_shared<const Picture>(std::move(bytes));
}

// 图片组EX: a numbered list of pictures; safe to use from any thread.
class ImageGroup {
public:
    void Clear();
    // Adds a picture made from `bytes`; its 1-based position.
    int AddImage(const Bytes& bytes);
    int AddImage(PictureRef picture);
    // The picture at 1-based `position`; an empty picture when out of range.
    PictureRef GetImage(int position) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<PictureRef> pictures_;
};

}  // namespace pack
