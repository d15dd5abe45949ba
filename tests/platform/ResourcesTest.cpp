// Files embedded at build time, found by name.
#include "platform/os/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{

std::vector<uint8_t> fileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Resources, EmbeddedFilesAreFoundByNameWithTheirExactBytes)
{
    std::vector<uint8_t> expected = fileBytes(QM_FIXTURE_BLOB);
    ASSERT_FALSE(expected.empty());
    // One embedded into the program, one through a static library.
    for (const char* name : {"TestBlob", "StaticBlob"})
    {
        ModuleResource resource = findResource(name);
        ASSERT_NE(resource.data, nullptr) << name;
        ASSERT_EQ(resource.size, expected.size()) << name;
        EXPECT_EQ(std::vector<uint8_t>(resource.data, resource.data + resource.size), expected);
        EXPECT_EQ(resource.data[resource.size], 0) << "a NUL follows the data";
    }
}

TEST(Resources, UnknownNamesGiveNothing)
{
    for (const char* name : {"", "testblob", "TestBlob2", "FixtureText"})
    {
        ModuleResource resource = findResource(name);
        EXPECT_EQ(resource.data, nullptr) << name;
        EXPECT_EQ(resource.size, 0u);
    }
    EXPECT_EQ(findResource(nullptr).data, nullptr);
}

} // namespace
