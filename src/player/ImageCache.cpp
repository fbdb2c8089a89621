/*
 * Keeps decoded pictures by key in a map, with a recency list of keys whose iterators the entries
 * hold; get either returns a held picture of the same stamp or decodes, evicts the oldest until
 * the new one fits, and keeps it.
 */
#include "player/ImageCache.h"

namespace fl {

ImageCache::ImageCache(std::size_t budgetBytes)
    : budget_(budgetBytes)
{
}

std::shared_ptr<const Image> ImageCache::get(const std::string& key, const FileStamp& stamp,
                                             const std::function<Image()>& decode)
{
    if (const auto found = entries_.find(key); found != entries_.end()) {
        if (found->second.stamp == stamp) {
            // splice moves the key to the front without invalidating the stored iterator.
            recent_.splice(recent_.begin(), recent_, found->second.used);
            return found->second.image;
        }
        bytesHeld_ -= found->second.image->rgba.size();
        recent_.erase(found->second.used);
        entries_.erase(found);
    }
    auto image = std::make_shared<const Image>(decode());
    ++decodes_;
    const std::size_t size = image->rgba.size();
    // Budget 100, 80 held, 40 new: oldest entries go until at most 60 remain.
    while (!recent_.empty() && bytesHeld_ + size > budget_) {
        const auto oldest = entries_.find(recent_.back());
        bytesHeld_ -= oldest->second.image->rgba.size();
        entries_.erase(oldest);
        recent_.pop_back();
    }
    // A picture larger than the whole budget is returned but never kept.
    if (size <= budget_) {
        recent_.push_front(key);
        entries_.emplace(key, Entry{stamp, image, recent_.begin()});
        bytesHeld_ += size;
    }
    return image;
}

} // namespace fl
