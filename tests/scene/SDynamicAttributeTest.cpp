#include "scene/SDynamicAttribute.h"
#include "scene/Group.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Blocks made with new and not yet deleted while counting is on: what a test makes and
// frees inside its window must come back to zero, in every build, not only under the leak
// checker of the sanitizer build.
std::atomic<long> liveBlocks{0};
std::atomic<bool> counting{false};

class BlockCount
{
public:
    BlockCount()
    {
        liveBlocks = 0;
        counting = true;
    }
    ~BlockCount() { counting = false; }
    long Live() const { return liveBlocks; }
};

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (!block)
        throw std::bad_alloc();
    if (counting)
        ++liveBlocks;
    return block;
}

// This replacement operator new hands out malloc's blocks, so free is their match; GCC
// cannot see that the two replacements belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (block && counting)
        --liveBlocks;
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace Mox {
namespace {

TEST(SDynamicAttribute, MakersStoreTheValueByType)
{
    std::unique_ptr<SDynamicAttribute> count(SDynamicAttribute::MakeInt("count", -7));
    std::unique_ptr<SDynamicAttribute> mass(SDynamicAttribute::MakeFloat("mass", 2.5f));
    std::unique_ptr<SDynamicAttribute> solid(SDynamicAttribute::MakeBool("solid", true));
    std::unique_ptr<SDynamicAttribute> label(SDynamicAttribute::MakeString("label", "crate"));

    EXPECT_EQ(count->type, 8u);
    EXPECT_STREQ(count->name.Data(), "count");
    EXPECT_EQ(*static_cast<int32_t*>(count->value), -7);
    EXPECT_EQ(mass->type, 12u);
    EXPECT_EQ(*static_cast<float*>(mass->value), 2.5f);
    EXPECT_EQ(solid->type, 14u);
    EXPECT_EQ(*static_cast<unsigned char*>(solid->value), 1u); // one byte holding 1
    EXPECT_EQ(label->type, 15u);
    EXPECT_STREQ(static_cast<CString*>(label->value)->Data(), "crate");
}

TEST(SDynamicAttribute, FreesOnlyValuesOfKnownTypes)
{
    {
        BlockCount blocks;
        delete SDynamicAttribute::MakeString("label", "crate");
        delete SDynamicAttribute::MakeInt("count", 1);
        delete SDynamicAttribute::MakeFloat("mass", 1.0f);
        delete SDynamicAttribute::MakeBool("solid", true);
        EXPECT_EQ(blocks.Live(), 0) << "a value was left behind";
    }

    // An unknown type frees nothing, so the value stays the caller's.
    int32_t outside = 3;
    SDynamicAttribute* odd = new SDynamicAttribute;
    odd->type = 9;
    odd->value = &outside;
    delete odd;
    EXPECT_EQ(outside, 3);

    SDynamicAttribute empty;
    EXPECT_EQ(empty.type, 0u);
    EXPECT_EQ(empty.value, nullptr);
}

TEST(SDynamicAttribute, NodeDeletesItsAttributes)
{
    BlockCount blocks;
    Group* node = new Group;
    node->attributes.Add(SDynamicAttribute::MakeString("a", "x"));
    node->attributes.Add(SDynamicAttribute::MakeFloat("b", 1.0f));
    node->attributes.Add(nullptr);
    const uint32_t length = node->attributes.length;
    const long withAttributes = blocks.Live();
    delete node;
    const long afterDelete = blocks.Live();
    EXPECT_EQ(length, 3u);
    // The node, its array, two attributes, their names and their values were made.
    EXPECT_GE(withAttributes, 5);
    EXPECT_EQ(afterDelete, 0) << "the node left attributes or their values behind";
}

} // namespace
} // namespace Mox
