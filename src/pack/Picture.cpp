/*
 * Keeps a numbered list of shared pictures behind a lock and hands out references that remain
 * valid after the list is cleared.
 */
#include "pack/Picture.h"

namespace pack {

void ImageGroup::Clear() {
    std::vector<PictureRef> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(pictures_);
    }
    // `old` is released here, outside the lock; pictures still shown elsewhere live on.
}

int ImageGroup::AddImage(const Bytes& bytes) {
    return AddImage(MakePicture(bytes));
}

int ImageGroup::AddImage(PictureRef picture) {
    // Null is replaced by an empty picture, so callers of GetImage can use the result without a
    // null test.
    if (!picture) picture = MakePicture(Bytes());
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_.push_back(std::move(picture));
    // Read under the same lock as the insertion, so it is this picture's position.
    return static_cast<int>(pictures_.size());
}

PictureRef ImageGroup::GetImage(int position) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (position >= 1 && position <= static_cast<int>(pictures_.size())) return pictures_[position - 1];
    }
    return MakePicture(Bytes());
}

int ImageGroup::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(pictures_.size());
}

}  // namespace pack
