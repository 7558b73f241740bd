-- The sky, water and bridge recipes of the guide: fog that thickens with distance, water
-- whose texture scrolls, and a bridge of hinged planks that sags under its own weight.
local water
local clock = 0
local middle

function init()
    if not Mox:LoadScene("bridge") then
        print("bridge: no scene")
        return
    end
    local eye = Vector.New(14, -10, 7)
    Mox:GetCurrentCamera():SetLocal(
        Matrix.LookAt(eye, Vector.New(0, 5, -1) - eye, Vector.New(0, 0, 1)))
    Mox:SetFogColor(0.75, 0.8, 0.85, 1)
    Mox:SetFogStart(10)
    Mox:SetFogEnd(60)
    Mox:EnableFog()
    water = Mox:GetMaterial("water")
    middle = Mox:GetGameObject("plank5")
end

function update()
    clock = clock + Mox:GetElapsedTime()
    -- Half the texture across the face, shifted along u; the shift wraps at the pattern's
    -- period, a quarter of the texture, so the face never reaches the texture's edge.
    local shift = (clock * 0.1) % 0.25
    water:SetTextureMatrix(Matrix.New(0.5, 0, 0, 0, 0.5, 0, 0, 0, 1, shift, 0, 0))
end

function release()
    local at = middle:GetWorldPosition()
    print(string.format("bridge: the middle plank hangs %.2f m below the banks", -at.z))
end
