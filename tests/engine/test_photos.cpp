#include "test_photos.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <memory>

namespace tess::test {

TestPicture loadPhoto(const std::string& name)
{
    int width = 0, height = 0, channels = 0;
    const std::string path = std::string(PHOTOS_DIR) + "/" + name + ".png";
    std::unique_ptr<stbi_uc, void (*)(void*)> rgb(stbi_load(path.c_str(), &width, &height, &channels, 3),
                                                  stbi_image_free);
    EXPECT_TRUE(rgb) << path;
    TestPicture picture(rgb ? width : 0, rgb ? height : 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const stbi_uc* p = rgb.get() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
            picture.set(x, y, {p[2], p[1], p[0], 0xFF});
        }
    return picture;
}

} // namespace tess::test
