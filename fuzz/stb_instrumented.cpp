// stb_image's decoders and stb_image_write's encoders, compiled here from the installed
// headers with the fuzzer's instrumentation and the sanitizers. The fuzz targets link
// this object, whose definitions take the place of the prebuilt libstb's, so the
// fuzzer sees and checks the code that reads BMP and TGA pixels and writes RLE TGA.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
