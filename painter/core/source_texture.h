#pragma once

#include <string>
#include <vector>

// The texture a material already carries: its bitmap read once, with smaller copies (each half the side
// of the one before, texels averaged in twos) so that painting it smaller reads every texel it covers.

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class SourceTexture {
  public:
    // Reads a PNG, JPEG, TGA or BMP file, named as the host names it. Returns 1 on success, 0 when the file
    // cannot be read.
    int Read(const std::string& fileName);

    int Width() const { return levels.empty() ? 0 : levels[0].width; }
    int Height() const { return levels.empty() ? 0 : levels[0].height; }

    // The colour at (u, v), v = 0 at the bottom row, repeating outside [0,1], filtered between the four
    // nearest texels of the copy whose texels are about `footprint` texels of the bitmap wide.
    Rgb Sample(double u, double v, double footprint) const;

  private:
    struct Level {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb; // rows from the top
    };
    std::vector<Level> levels;
};
