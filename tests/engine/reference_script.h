#pragma once
// Runs a numpy reference script of tests/engine/scripts on a picture's samples: the
// script reads IN, writes OUT in the same layout (no padding, samples in memory order),
// and takes WIDTH HEIGHT LAYOUT and the arguments given after them.
#include "layout_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tess::test {

inline SamplePicture RunReferenceScript(const std::string& script, const SamplePicture& picture,
                                        const std::string& arguments)
{
    // Named for the process, since ctest runs cases side by side.
    const std::string stem = testing::TempDir() + "reference_" + std::to_string(getpid());
    const std::string in = stem + "_in.raw", out = stem + "_out.raw";
    const LayoutFacts facts = picture.facts();
    {
        std::ofstream file(in, std::ios::binary);
        std::vector<std::uint8_t> pixel(std::size_t(facts.pixelBytes()));
        for (const Samples4& samples : picture.pixels) {
            for (int lane = 0; lane < facts.samples; ++lane)
                setSample(pixel.data(), picture.layout, lane, samples[std::size_t(lane)]);
            file.write(reinterpret_cast<const char*>(pixel.data()), std::streamsize(pixel.size()));
        }
    }
    std::string layout = nameOf(picture.layout);
    std::transform(layout.begin(), layout.end(), layout.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    const std::string command = std::string(PYTHON3) + " " + script + " " + in + " " + out + " " +
                                std::to_string(picture.width) + " " + std::to_string(picture.height) + " " + layout +
                                " " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    std::vector<std::uint8_t> bytes(picture.pixels.size() * std::size_t(facts.pixelBytes()));
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(file) << "no reference output";
    std::remove(in.c_str());
    std::remove(out.c_str());
    return samplesOf(ConstPictureView(bytes.data(), picture.width, picture.height,
                                      std::ptrdiff_t(picture.width) * facts.pixelBytes(), picture.layout));
}

} // namespace tess::test
