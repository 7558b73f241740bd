#include "scene/SDynamicAttribute.h"
#include "scene/Group.h"
#include <gtest/gtest.h>
#include <memory>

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
    // The leak checker of the sanitizer build catches a value left behind.
    delete SDynamicAttribute::MakeString("label", "crate");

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
    // Checked by the leak checker of the sanitizer build.
    Group* node = new Group;
    node->attributes.Add(SDynamicAttribute::MakeString("a", "x"));
    node->attributes.Add(SDynamicAttribute::MakeFloat("b", 1.0f));
    node->attributes.Add(nullptr);
    EXPECT_EQ(node->attributes.length, 3u);
    delete node;
}

} // namespace
} // namespace Mox
