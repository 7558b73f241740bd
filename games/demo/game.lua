-- The demo: loads its level one node per frame, drops two crates onto the others, sets a
-- car off that the device's tilt steers, then lets time and tilt drive the sky's fog, the
-- clear colour and the picture's roll. Two buttons on the screen drop the top crate again
-- and switch the fog, with a knock; a label counts the drops.

local loading = true
local landing
local progress = 0
local clock = 0

-- The camera keeps its first distance from the car and turns to look at it, so it
-- follows the car wherever it is driven.
local camera, target, eye, offset
local up = Vector.New(0, 1, 0)

local function StartFollowing()
    camera = Mox:GetCurrentCamera()
    target = Mox:GetGameObject("car")
    if not camera or not target then
        return
    end
    -- Both hang from the scene's root, so their local positions are where they are, even
    -- before the first update has made their world matrices.
    eye = camera:GetLocalPosition()
    offset = eye - target:GetLocalPosition()
    local objects = 0
    for _ in Mox:GetGameObjects() do
        objects = objects + 1
    end
    print("demo: the camera follows " .. target:GetName() .. " among " .. objects .. " objects")
end

local function Follow(seconds)
    if not target then
        return
    end
    local aim = target:GetLocalPosition()
    -- Eases towards its place behind the car rather than jumping with it.
    eye = eye + (aim + offset - eye) * math.min(1, seconds * 2)
    camera:SetLocal(Matrix.LookAt(eye, aim - eye, Vector.New(up)))
end

-- The best run so far and the number of runs, kept in the documents folder. The file
-- keeps numbers as 32-bit floats, so the best time is kept in whole hundredths of a
-- second, which a float holds exactly, and compares equal when read back.
local recordFile = "record"
local record = { best = 0, runs = 0 }

-- A slow day: t in seconds gives a colour between the dusk and the noon sky.
local function SkyColour(t)
    local day = 0.5 + 0.5 * math.sin(t * 0.2)
    return 0.25 + 0.45 * day, 0.3 + 0.45 * day, 0.45 + 0.4 * day
end

-- Takes the record of earlier runs, ignoring anything in the file that is not one.
local function LoadRecord()
    local saved = Mox:LoadFromFile(recordFile)
    if type(saved) ~= "table" then
        print("demo: first run")
        return
    end
    if type(saved.best) == "number" then record.best = saved.best end
    if type(saved.runs) == "number" then record.runs = saved.runs end
    print(string.format("demo: %d runs before, best %.2f s", record.runs, record.best / 100))
end

-- Called by the collision trigger when the high crate first lands on the one below.
function CrateLanded(trigger)
    print("demo: crate 9 landed on crate 1")
end

-- The car drives off once the level is there, holding a steady speed; tilting the device
-- steers it (the arrow keys in a window). Near the edge of its ground it turns back towards
-- the middle by itself, so it never drives off. After four seconds the script says how far
-- it went.
local car, chassis, start
local driven = 0
local reported = false
-- The ground reaches 40 m from the middle each way; the car turns back well inside that.
local fence = 22
local cruise = 20 -- km/h
-- Half lock: at full lock and speed the car would roll over.
local turnBack = 0.5

local function StartDriving()
    car = Mox:LoadPhysicsCarFromSettings("car.txt")
    chassis = Mox:GetGameObject("car")
    if not car or not chassis then
        print("demo: no car")
        return
    end
    start = chassis:GetLocalPosition()
end

-- How far to steer to the left (negative: right) to face the middle of the ground.
local function TowardsTheMiddle(at)
    -- Forward is the chassis' local y: the matrix's second column. Its left, seen from
    -- above with y up, is (forward z, -forward x) in the level's x and z.
    local m = chassis:GetLocal()
    local leftOfMiddle = -at.x * m.m12 + at.z * m.m10
    return leftOfMiddle > 0 and turnBack or -turnBack
end

local function Drive(seconds)
    if not car then
        return
    end
    -- Tilting the device a quarter turn either way is full lock.
    local steer = Mox:GetOrientedFilteredDeviceRotation() / (math.pi / 4)
    local at = chassis:GetLocalPosition()
    if at.x * at.x + at.z * at.z > fence * fence then
        steer = TowardsTheMiddle(at)
    end
    car:Steer(steer)
    if car:GetSpeed() < cruise then car:Forward() else car:Stop() end
    driven = driven + seconds
    if driven >= 4 and not reported then
        reported = true
        local moved = chassis:GetLocalPosition() - start
        local distance = math.sqrt(moved.x * moved.x + moved.z * moved.z)
        -- The chassis' forward axis is its local y, which starts along the level's -z.
        local m = chassis:GetLocal()
        local heading = math.deg(math.atan2(-m.m10, -m.m12))
        local turn = "straight on"
        if math.abs(heading) >= 1 then
            turn = string.format("%.0f degrees %s", math.abs(heading), heading > 0 and "left" or "right")
        end
        print(string.format("demo: the car moved %.1f m, %.0f km/h, heading %s",
                            distance, car:GetSpeed(), turn))
    end
end

-- Every crate knocks when it hits something hard; the sound follows the crate.
local function AddCrateSounds()
    local crates = 0
    for index = 1, 9 do
        -- A host without sound output makes no sources: the crates are then silent.
        if pcall(Mox.AddSoundCollisionTrigger, Mox, "crate " .. index, "clash") then
            crates = crates + 1
        end
    end
    print("demo: " .. crates .. " crates knock when they land")
end

-- The buttons and the label, laid out on the landscape screen: DROP at the top left, FOG
-- below it, the count of drops to the right of DROP. The font and the images are made
-- when the project builds (demo.txt, ButtonImageWriter.cpp); a press knocks like a crate.
local knock
local drops = 0
local dropCount
local fogOn = true

local function MakeButton(text)
    local button = Mox:CreateGuiButton("button-up.png", "button-down.png")
    local label = Mox:CreateGuiLabel("demo font")
    label:SetText(text)
    -- White on the dark face, dark on the lit one while pressed.
    button:SetLabel(label, 1, 1, 1, 1, 0.1, 0.1, 0.15, 1)
    return button
end

local function MakeGui()
    Mox:AddImageResource("button-up.png")
    Mox:AddImageResource("button-down.png")
    Mox:AddFontResource("demo font")
    Mox:AddSoundResource("clash")
    knock = Mox:CreateSound("clash")

    local view = Mox:AddGuiView()
    local drop = MakeButton("DROP")
    view:AddItem(drop)
    view:AddChild(drop)
    drop:SetLeft(12)
    drop:SetTop(12)
    drop:SetOnTouchDown("DropPressed")

    local fog = MakeButton("FOG")
    view:AddItem(fog)
    view:AddChild(fog)
    fog:SetLeft(12)
    fog:SetTopAnchor(drop, ANCHOR_BOTTOM)
    fog:SetTop(8)
    fog:SetOnTouchDown("FogPressed")

    dropCount = Mox:CreateGuiLabel("demo font")
    view:AddItem(dropCount)
    view:AddChild(dropCount)
    dropCount:SetLeftAnchor(drop, ANCHOR_RIGHT)
    dropCount:SetLeft(14)
    dropCount:SetTop(20)
    dropCount:SetColor(1, 0.9, 0.5, 1)
    dropCount:SetText("DROPS 0")
end

-- Named by the DROP button, which hands its own handle: the high crate is put back above
-- the one below it, at rest, and falls again.
function DropPressed(button)
    if knock then knock:Play() end
    local high, low = Mox:GetGameObject("crate 9"), Mox:GetGameObject("crate 1")
    if loading or not high or not low then
        print("demo: DROP pressed before the level is there")
        return
    end
    local at = low:GetLocalPosition()
    high:SetLocal(Matrix.New(1, 0, 0, 0, 1, 0, 0, 0, 1, at.x, at.y + 6, at.z))
    drops = drops + 1
    dropCount:SetText("DROPS " .. drops)
    print("demo: DROP pressed, crate 9 dropped again (" .. drops .. ")")
end

function FogPressed(button)
    if knock then knock:Play() end
    fogOn = not fogOn
    if fogOn then Mox:EnableFog() else Mox:DisableFog() end
    print("demo: FOG pressed, fog " .. (fogOn and "on" or "off"))
end

function init()
    LoadRecord()
    print("demo: loading")
    Mox:AddSoundResource("clash")
    -- The level is built with y up; the physics world falls along -z until told.
    Mox:SetPhysicsGravity(Vector.New(0, -9.8062, 0))
    -- Either landscape, as the device is turned.
    Mox:SetAllowedAutoOrientations(DEVICE_ROT_90_270)
    Mox:SetClearColor(0.1, 0.1, 0.15, 1)
    MakeGui()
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
            if fogOn then Mox:EnableFog() end
            StartFollowing()
            landing = Mox:AddCollisionTrigger("crate 9", "crate 1", "CrateLanded")
            StartDriving()
            AddCrateSounds()
        end
        return
    end
    Follow(seconds)
    Drive(seconds)

    local r, g, b = SkyColour(clock)
    Mox:SetClearColor(r, g, b, 1)
    Mox:SetFogColor(r, g, b, 1)
    -- The fog breathes in and out over half a minute.
    Mox:SetFogEnd(35 + 15 * math.sin(clock * 0.2))
    -- The view is drawn for the landscape the game starts in; rolled by the device's
    -- whole rotation it stands upright in either landscape and leans against the tilt.
    Mox:SetCanvasRotation(Mox:GetFilteredDeviceRotation())
end

function release()
    if chassis then
        local at = chassis:GetLocalPosition()
        print(string.format("demo: the car ends %.1f m from the middle, %.1f m up",
                            math.sqrt(at.x * at.x + at.z * at.z), at.y))
    end
    record.runs = record.runs + 1
    local hundredths = math.floor(clock * 100 + 0.5)
    if hundredths > record.best then
        record.best = hundredths
        print("demo: a new best")
    end
    if not Mox:SaveToFile(recordFile, record) then
        print("demo: the record could not be kept")
    end
    print("demo: bye after " .. string.format("%.1f", clock) .. " s")
end
