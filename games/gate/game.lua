-- The finish-line recipe of the guide: the car drives forward through the gate, and
-- backward through it again once it is 6 m past, at 15 km/h at most; a collision trigger
-- counts each crossing.
local car, chassis
local frames = 0
local crossings = 0
local direction = 1 -- 1 forward, -1 backward

-- Called at the start of each run of contact between the car and the gate: once each
-- time the car enters the gate.
function Crossed(trigger)
    crossings = crossings + 1
    print("gate: crossing " .. crossings .. " after " .. frames .. " frames")
end

function init()
    if not Mox:LoadScene("gate") then
        print("gate: no scene")
        return
    end
    local eye = Vector.New(12, 0, 8)
    Mox:GetCurrentCamera():SetLocal(
        Matrix.LookAt(eye, Vector.New(0, 10, 0) - eye, Vector.New(0, 0, 1)))
    car = Mox:LoadPhysicsCarFromSettings("car.txt")
    chassis = Mox:GetGameObject("car")
    Mox:AddCollisionTrigger("car", "gate", "Crossed")
end

function update()
    frames = frames + 1
    local y = chassis:GetWorldPosition().y
    if y > 16 then direction = -1 elseif y < 4 then direction = 1 end
    if direction * car:GetSpeed() >= 15 then
        car:Stop()
    elseif direction > 0 then
        car:Forward()
    else
        car:Backward()
    end
end

function release()
    local at = chassis:GetWorldPosition()
    print(string.format("gate: %d crossings; the car is at y = %.0f, %.0f m up", crossings,
                        at.y, at.z))
end
