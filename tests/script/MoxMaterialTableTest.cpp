/*
 * Tests the Lua handle on a scene material and its SetTextureMatrix call. SetUp loads the 'level'
 * scene and defines a global `shift` matrix whose translation column is (0.25, 0.5, 0). Material()
 * puts a fresh handle in the global `material` and returns the engine object behind it, so a test
 * can read textureMatrix and textureMatrixUnits directly after running Lua. The cases cover which
 * unit bit gets set, that the material keeps a copy, that bad arguments raise without touching the
 * bits, and that handles stop working once their scene is released.
 */
#include "script/MoxMaterialTable.h"
#include "EngineObjectsFixture.h"
#include "ScriptStateFixture.h"
#include "render/gl/GLStandardMaterial.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace Mox {
namespace {

using TestSupport::ExpectResult;

class MoxMaterialTableTest : public TestSupport::EngineObjectsFixture
{
protected:
    void SetUp() override
    {
        EngineObjectsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The twelve numbers fill four columns of three, so 0.25 and 0.5 land in the translation
        // column, elements m[12] and m[13], which the tests check.
        ASSERT_EQ(Run("assert(Mox:LoadScene('level'))\n"
                      "shift = Matrix.New(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25, 0.5, 0)\n"),
                  "");
    }

    // A fresh handle on the level's material in the global `material`.
    GLStandardMaterial* Material()
    {
        EXPECT_EQ(Run("material = Mox:GetMaterial('white material')"), "");
        // The cast yields nullptr if the handle's object is no GLStandardMaterial; callers assert
        // against that.
        return dynamic_cast<GLStandardMaterial*>(HandleObject<IMaterial>("material"));
    }
};

TEST_F(MoxMaterialTableTest, TheUnitCountsOnlyAsTheThirdAndLastValue)
{
    struct Case
    {
        const char* arguments;
        uint8_t units; // the material's bits: unit u sets u + 1
    };
    // A lone matrix means unit 0 and bit 1. A fourth value makes the unit not count, so "shift, 1,
    // 2" still gives bit 1. 1.7 acts as unit 1 and gives bit 2.
    const Case cases[] = {
        {"shift", 1}, {"shift, 1", 2}, {"shift, 0", 1}, {"shift, 1, 2", 1}, {"shift, 1.7", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        // Each case on a fresh scene, so the material starts without a matrix.
        ASSERT_EQ(Run("Mox:ReleaseScene() assert(Mox:LoadScene('level'))"), "");
        GLStandardMaterial* material = Material();
        ASSERT_NE(material, nullptr);
        ASSERT_EQ(material->textureMatrixUnits, 0);
        ASSERT_EQ(Run("material:SetTextureMatrix(" + std::string(c.arguments) + ")"), "");
        EXPECT_EQ(material->textureMatrixUnits, c.units);
        EXPECT_EQ(material->textureMatrix.m[12], 0.25f);
        EXPECT_EQ(material->textureMatrix.m[13], 0.5f);
    }
}

TEST_F(MoxMaterialTableTest, TheMaterialKeepsItsOwnCopy)
{
    GLStandardMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    // Writing shift.m30 (element m[12]) after the call must not reach the material; the second
    // call then takes the 9.
    ASSERT_EQ(Run("material:SetTextureMatrix(shift) shift.m30 = 9"), "");
    EXPECT_EQ(material->textureMatrix.m[12], 0.25f);
    ASSERT_EQ(Run("material:SetTextureMatrix(shift)"), "");
    EXPECT_EQ(material->textureMatrix.m[12], 9.0f);
}

TEST_F(MoxMaterialTableTest, UnknownNamesAndWrongArguments)
{
    // An unknown name answers nil rather than raising.
    EXPECT_EQ(Evaluate("Mox:GetMaterial('no such material')"), "nil");
    EXPECT_EQ(Evaluate("getmetatable(Mox:GetMaterial('white material')) == LuaMaterial"), "true");
    GLStandardMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    struct Case
    {
        const char* snippet;
        const char* error;
    };
    const Case cases[] = {
        {"material:SetTextureMatrix()",
         "bad argument #1 to 'SetTextureMatrix' (Matrix expected, got no value)"},
        {"material:SetTextureMatrix(Vector.New(1, 2, 3))", "(Matrix expected, got userdata)"},
        {"material:SetTextureMatrix(shift, 'unit')",
         "bad argument #2 to 'SetTextureMatrix' (number expected, got string)"},
        // The material or-s unit + 1 into its bits: 2 would set both, 2^32 + 1 unit 1's.
        {"material:SetTextureMatrix(shift, 2)",
         "bad argument #2 to 'SetTextureMatrix' (texture unit 0 or 1 expected)"},
        {"material:SetTextureMatrix(shift, -1)",
         "bad argument #2 to 'SetTextureMatrix' (texture unit 0 or 1 expected)"},
        {"material:SetTextureMatrix(shift, 2^32 + 1)",
         "bad argument #2 to 'SetTextureMatrix' (texture unit 0 or 1 expected)"},
        {"material.SetTextureMatrix(shift, shift)", "(LuaMaterial expected, got userdata)"},
        {"Mox:GetMaterial()", "(string expected, got no value)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.snippet);
        ExpectResult("error: " + Run(c.snippet), std::string("error: ") + c.error);
    }
    // None of the failing calls set a bit.
    EXPECT_EQ(material->textureMatrixUnits, 0);
}

TEST_F(MoxMaterialTableTest, AHandleOfAReleasedSceneRaisesInsteadOfReachingTheFreedMaterial)
{
    ASSERT_NE(Material(), nullptr);
    ASSERT_EQ(Run("Mox:ReleaseScene()"), "");
    ExpectResult(Evaluate("material:SetTextureMatrix(shift)"),
                 "error: LuaMaterial was released with its scene");
    // Loading the scene again does not revive the old handle; a new one works.
    ASSERT_EQ(Run("assert(Mox:LoadScene('level'))"), "");
    ExpectResult(Evaluate("material:SetTextureMatrix(shift)"),
                 "error: LuaMaterial was released with its scene");
    GLStandardMaterial* fresh = Material();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(Run("material:SetTextureMatrix(shift, 1)"), "");
    // Unit 1 sets bit 2 on the material of the reloaded scene.
    EXPECT_EQ(fresh->textureMatrixUnits, 2);
}

} // namespace
} // namespace Mox
