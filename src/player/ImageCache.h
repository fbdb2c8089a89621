#pragma once

// Decoded pictures kept by file, so that a picture is decoded once however often the screens ask
// for it: the preview of the image screen asks again at every change of the selection.

#include "base/Platform.h"
#include "game/formats/Image.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace fl {

class ImageCache {
public:
    // Keeps at most budgetBytes of pixels; the least recently asked for go first (a picture still
    // in use stays alive with its users).
    explicit ImageCache(std::size_t budgetBytes);

    // The picture of the file key, decoded by decode unless the cache holds it from a file of the
    // same stamp. What decode throws is passed on and nothing is kept.
    std::shared_ptr<const Image> get(const std::string& key, const FileStamp& stamp,
                                     const std::function<Image()>& decode);

    std::size_t decodes() const { return decodes_; }
    std::size_t bytesHeld() const { return bytesHeld_; }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Image> image;
        std::list<std::string>::iterator used;
    };

    std::size_t budget_;
    std::size_t bytesHeld_ = 0;
    std::size_t decodes_ = 0;
    std::map<std::string, Entry> entries_;
    std::list<std::string> recent_; // most recently asked for first
};

} // namespace fl
