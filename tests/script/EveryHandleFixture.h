#pragma once
#include "EngineObjectsFixture.h"
#include "support/CarLevel.h"
#include "support/PhysicsLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace Mox::TestSupport {

// The engine objects of EngineObjectsFixture with a value of every kind the engine makes
// in the global table `every`, by the name of its table: a GameObject and a LuaMaterial
// of the level, each GUI item, a Sound and a SoundQueue, the PhysicsCar of the car level
// and a CollisionTrigger between its two bodies, the engine object itself, a Vector and
// a Matrix. The car level's scene stays loaded beside the level.
class EveryHandleFixture : public EngineObjectsFixture
{
protected:
    void SetUp() override
    {
        EngineObjectsFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(WritePhysicsDescription(kCarLevel, Dir(), error)) << error;
        testing::internal::CaptureStdout();
        // Looked at again, so that the car level's file is among the scenes.
        manager->SetMediaPath(CString(Dir().c_str()), false);
        const std::string failure =
            Run("assert(Mox:LoadScene('level'))\n"
                "Mox:AddImageResource('100x50.png')\n"
                "Mox:AddFontResource('font')\n"
                "Mox:AddSoundResource('tone')\n"
                "every = {\n"
                "  GameObject = Mox:GetRoot(),\n"
                "  LuaMaterial = Mox:GetMaterial('white material'),\n"
                "  GuiView = Mox:AddGuiView(),\n"
                "  GuiImage = Mox:CreateGuiImage('100x50.png'),\n"
                "  GuiLabel = Mox:CreateGuiLabel('font'),\n"
                "  GuiTextBox = Mox:CreateGuiTextBox('font', 200),\n"
                "  GuiButton = Mox:CreateGuiButton('100x50.png', '100x50.png'),\n"
                "  Sound = Mox:CreateSound('tone'),\n"
                "  SoundQueue = Mox:CreateSoundQueue('tone'),\n"
                "  MoxEngine = Mox,\n"
                "  Vector = Vector.New(1, 2, 3),\n"
                "  Matrix = Matrix.New(),\n"
                "}\n"
                "assert(Mox:LoadScene('track'))\n"
                "every.PhysicsCar = Mox:LoadPhysicsCarFromSettings('car.txt')\n"
                "function touched() end\n"
                "every.CollisionTrigger = Mox:AddCollisionTrigger('car', 'floor', 'touched')\n"
                "for table, value in pairs(every) do\n"
                "  assert(type(value) == 'userdata', table)\n"
                "end");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(failure, "");
        ASSERT_EQ(Evaluate("(function() local n = 0 for _ in pairs(every) do n = n + 1 end "
                           "return n end)()"),
                  "14");
    }
};

} // namespace Mox::TestSupport
