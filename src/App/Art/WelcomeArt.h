#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace fernlow::app {

// The welcome pictures: the stage's meadow and clouds, the flowers of the wardrobe, the word mark, the guide hint
// and the preset outfit portraits. A picture file in the resources' "Welcome" folder wins; without one the picture
// is painted by the program itself (WelcomeArtwork). Decoded pictures are kept in a cache with a count limit;
// misses are not kept, so that a picture added later is found.
class WelcomeArt {
public:
    explicit WelcomeArt(int limit = 52);

    // The resource file of that name and extension in the "Welcome" folder, or none.
    static std::optional<std::filesystem::path> url(const std::string& name, const std::string& extension);
    // "png" for "logo", "guide" and the flowers, "webp" for every other picture.
    static std::string extension(const std::string& name);
    // The picture of that name without any cache: the resource file, else the painted picture; none when neither
    // exists.
    static std::optional<QImage> load(const std::string& name);
    // A picture for every name: the cached one, else a fresh load (then cached), else the small cloud stand-in.
    QImage image(const std::string& name);
    // The stand-in for a missing picture, never cached.
    static QImage fallback();

    int limit() const { return cache_.maxCost(); }

private:
    QCache<QString, QImage> cache_;
};

} // namespace fernlow::app
