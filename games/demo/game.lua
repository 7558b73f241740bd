-- The demo: loads its level one node per frame, then lets time and tilt drive the
-- sky's fog, the clear colour and the picture's roll.

local loading = true
local progress = 0
local clock = 0

-- A slow day: t in seconds gives a colour between the dusk and the noon sky.
local function SkyColour(t)
    local day = 0.5 + 0.5 * math.sin(t * 0.2)
    return 0.25 + 0.45 * day, 0.3 + 0.45 * day, 0.45 + 0.4 * day
end

function init()
    print("demo: loading")
    -- Either landscape, as the device is turned.
    Mox:SetAllowedAutoOrientations(DEVICE_ROT_90_270)
    Mox:SetClearColor(0.1, 0.1, 0.15, 1)
    Mox:StartLoadScene("demo")
end

function update()
    local seconds = Mox:GetElapsedTime()
    clock = clock + seconds
    if loading then
        progress = Mox:ContinueLoadScene()
        -- The clear colour brightens with the loading, so a slow load shows it.
        local shade = 0.1 + 0.4 * progress / 100
        Mox:SetClearColor(shade, shade, shade + 0.05, 1)
        if progress == 100 then
            loading = false
            print("demo: loaded")
            Mox:SetFogStart(8)
            Mox:SetFogEnd(45)
            Mox:EnableFog()
        end
        return
    end

    local r, g, b = SkyColour(clock)
    Mox:SetClearColor(r, g, b, 1)
    Mox:SetFogColor(r, g, b, 1)
    -- The fog breathes in and out over half a minute.
    Mox:SetFogEnd(35 + 15 * math.sin(clock * 0.2))
    -- The view is drawn for the landscape the game starts in; rolling it back by the
    -- device's whole rotation keeps the horizon level in either landscape and under tilt.
    Mox:SetCanvasRotation(-Mox:GetFilteredDeviceRotation())
end

function release()
    print("demo: bye after " .. string.format("%.1f", clock) .. " s")
end
