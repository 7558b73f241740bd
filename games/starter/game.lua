-- The starter game: a crate falls onto the floor. The script says when the level is
-- there, when the crate lands and, when the game ends, where the crate rests.
local frames = 0

-- Named by the collision trigger below: the engine calls the global function of that
-- name, with the trigger, at the start of each run of contacts between the two bodies.
function CrateLanded(trigger)
    print("starter: the crate landed after " .. frames .. " frames")
end

function init()
    if not Mox:LoadScene("starter") then
        print("starter: no scene")
        return
    end
    -- A camera looks down its own -z axis: turn it to look at the crate, z up.
    local eye = Vector.New(0, -9, 4)
    local camera = Mox:GetCurrentCamera()
    camera:SetLocal(Matrix.LookAt(eye, Vector.New(0, 0, 1) - eye, Vector.New(0, 0, 1)))
    Mox:AddCollisionTrigger("crate", "floor", "CrateLanded")
    print("starter: loaded")
end

function update()
    frames = frames + 1
end

function release()
    local at = Mox:GetGameObject("crate"):GetWorldPosition()
    print(string.format("starter: the crate rests with its centre %.2f m up", at.z))
end
