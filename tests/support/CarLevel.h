#pragma once
// The scene "track" in "car.y3d" and the vehicle settings "car.txt" beside it: a static
// box floor with its top at z = 0 (node "floor"), a chassis box 2 x 4 x 1 of 800 kg with
// its centre 1.5 up (node and body "car"), and four wheel nodes 0.3 below the chassis at
// its corners, the front pair at +y. Tests add their own lines after it.
namespace Mox::TestSupport {

constexpr char kCarLevel[] = R"(file car.y3d
scene track
  child floor car wheelFL wheelFR wheelRL wheelRR
  physics floor car
group floor
  position 0 0 -1
group car
  position 0 0 1.5
group wheelFL
  position -0.9 1.5 1.2
group wheelFR
  position 0.9 1.5 1.2
group wheelRL
  position -0.9 -1.5 1.2
group wheelRR
  position 0.9 -1.5 1.2
physics-node floor
  mass 0
  shape floor-box
box-shape floor-box
  position 0 0 -1
  size 400 400 2
physics-node car
  mass 800
  shape car-box
box-shape car-box
  position 0 0 1.5
  size 2 4 1
settings car.txt
  text "# 4 x 800 on 800 kg: about 4 units per second per second\n"
  set chassis car
  set frontLeftTire wheelFL
  set frontRightTire wheelFR
  set rearLeftTire wheelRL
  set rearRightTire wheelRR
  set frontTireRadius 0.4
  set rearTireRadius 0.4
  set frontSuspensionHeight 0.6
  set rearSuspensionHeight 0.6
  set frontSuspensionStiffness 20
  set rearSuspensionStiffness 20
  set frontSuspensionDamping 2.3
  set rearSuspensionDamping 2.3
  set frontSuspensionCompression 4.4
  set rearSuspensionCompression 4.4
  set frontFriction 10
  set rearFriction 10
  set frontRollInfluence 0.1
  set rearRollInfluence 0.1
  set gasPower 800
  set reversePower 400
  set breakPower 50
  set turn 0.4
)";

} // namespace Mox::TestSupport
