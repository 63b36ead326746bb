/*
 * Checks the resources built into the binary against a table written by hand. Each row pairs a
 * resource's lookup name and original file name with its generated data pointer and size, and the
 * tests compare these with the lookup functions and with the generated name lists. Unknown names
 * must find nothing, and the first bytes of each resource must fit its kind. The tests share only
 * this constant table and can run in any order.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Resource
{
    const char* name;
    const char* originalFilename;
    const char* data;
    int size;
};

// The order matters: the tests compare the rows with the generated lists index by index and take
// the first three to be the fonts.
const Resource resources[] {
    { "SourceSans3Regular_ttf", "SourceSans3-Regular.ttf", BinaryData::SourceSans3Regular_ttf, BinaryData::SourceSans3Regular_ttfSize },
    { "SourceSans3SemiBold_ttf", "SourceSans3-SemiBold.ttf", BinaryData::SourceSans3SemiBold_ttf, BinaryData::SourceSans3SemiBold_ttfSize },
    { "SourceSans3Bold_ttf", "SourceSans3-Bold.ttf", BinaryData::SourceSans3Bold_ttf, BinaryData::SourceSans3Bold_ttfSize },
    { "Fondo_ZARV_jpg", "Fondo_ZARV.jpg", BinaryData::Fondo_ZARV_jpg, BinaryData::Fondo_ZARV_jpgSize },
    { "Imagotipo_Orvenhal_Blanco_png", "Imagotipo_Orvenhal_Blanco.png", BinaryData::Imagotipo_Orvenhal_Blanco_png, BinaryData::Imagotipo_Orvenhal_Blanco_pngSize },
    { "Panel_trasero_ZARV_jpg", "Panel_trasero_ZARV.jpg", BinaryData::Panel_trasero_ZARV_jpg, BinaryData::Panel_trasero_ZARV_jpgSize },
};

bool startsWith (const char* data, int size, std::initializer_list<unsigned char> prefix)
{
    // Checked first so that the loop cannot read past the end of a short resource.
    if (size < (int) prefix.size())
        return false;

    int i = 0;
    for (auto byte : prefix)
        if ((unsigned char) data[i++] != byte)
            return false;

    return true;
}
} // namespace

TEST (BinaryData, EveryResourceIsFoundByItsNameWithItsSizeAndOriginalName)
{
    for (const auto& resource : resources)
    {
        SCOPED_TRACE (resource.name);
        // Starts at an impossible size, so the test notices a lookup that leaves it unwritten.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (resource.name, size), resource.data);
        EXPECT_EQ (size, resource.size);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resource.name), resource.originalFilename);
    }

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].originalFilename);
    }
}

TEST (BinaryData, UnknownNamesFindNothing)
{
    // Near misses: an original file name, wrong case, a name cut short, an empty one and one with
    // a letter too many. Only an exact match may succeed.
    for (const char* name : { "SourceSans3-Regular.ttf", "sourcesans3regular_ttf", "Fondo_ZARV", "", "SourceSans3Regular_ttfX" })
    {
        SCOPED_TRACE (name);
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (BinaryData, ResourcesAreFontsAndPicturesOfTheExpectedKinds)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (startsWith (resources[i].data, resources[i].size, { 0x00, 0x01, 0x00, 0x00 })) << resources[i].name;

    EXPECT_TRUE (startsWith (BinaryData::Fondo_ZARV_jpg, BinaryData::Fondo_ZARV_jpgSize, { 0xFF, 0xD8 }));
    EXPECT_TRUE (startsWith (BinaryData::Panel_trasero_ZARV_jpg, BinaryData::Panel_trasero_ZARV_jpgSize, { 0xFF, 0xD8 }));
    EXPECT_TRUE (startsWith (BinaryData::Imagotipo_Orvenhal_Blanco_png,
                             BinaryData::Imagotipo_Orvenhal_Blanco_pngSize,
                             { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A }));
}
