// Photograph preparation over any file: the first byte chooses the fit and the style, the rest is
// the photograph (JPEG, HEIF, PNG, WebP, TIFF or anything). A photograph that is prepared comes out
// as a JPEG that decodes to the size the preparation reports, within the bound on its long side.
#include <turbojpeg.h>

#include "fuzz_support.h"
#include "photo_preparing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PrepareOptions options;
    options.Fit = FitMode(data[0] % 3);
    const int styles[] = {0, 2, 5, 6};
    options.FaceCount = styles[(data[0] / 3) % 4];
    options.MaxSide = 48;
    // Large pictures take the same paths as small ones, only longer.
    options.MostPixels = 1u << 20;
    const std::vector<uint8_t> file(data + 1, data + size);
    PreparedPhoto prepared;
    std::string error;
    if (!PreparePhoto(file, options, &prepared, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(prepared.Width >= 1 && prepared.Height >= 1);
    FUZZ_CHECK(prepared.Width <= options.MaxSide && prepared.Height <= options.MaxSide);
    tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int header = tjDecompressHeader3(tj, prepared.Jpeg.data(),
                                           static_cast<unsigned long>(prepared.Jpeg.size()), &width,
                                           &height, &subsampling, &colourspace);
    tjDestroy(tj);
    FUZZ_CHECK(header == 0);
    FUZZ_CHECK(width == prepared.Width && height == prepared.Height);
    return 0;
}
