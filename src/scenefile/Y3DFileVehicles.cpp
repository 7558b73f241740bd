/*
 * Builds a physics car from a vehicle settings file whose name comes from a script. The name must
 * stay inside the media folder, and the settings are read from the media path plus that name. The
 * chassis and the four wheel nodes named in the settings are then resolved and attached. When any
 * step fails, one line is printed (or the settings reader reports it) and null is returned, so no
 * partly built car reaches the render manager.
 */
#include "foundation/NameInFolder.h"
#include "physics/PhysicsCar.h"
#include "render/IRenderManager.h"
#include "scenefile/VehicleSettings.h"
#include "scenefile/Y3DFile.h"
#include "scenefile/Y3DMessages.h"

#include <memory>

namespace Mox {

PhysicsCar* Y3DFile::LoadPhysicsCarFromSettings(const CString& name)
{
    // Marks a call under way, so scene files opened while resolving the wheel nodes stay open
    // until this function returns.
    const Y3DOpenFiles::Scope keepFiles(openFiles_);
    // Without a render manager there is no physics world to build in, so the settings are not even
    // read.
    if (!renderManager)
        return nullptr;
    // The name comes from a script: it may not lead out of the media folder.
    if (!IsMediaName(mediaPath.Data(), name.Data(), name.Length()))
    {
        VehicleSettingsError(name.Data(), "%s", kNotAMediaName);
        return nullptr;
    }
    CString path(mediaPath);
    path.Add(name);
    VehicleSettings settings;
    if (!ReadVehicleSettings(path, name.Data(), settings))
        return nullptr;
    if (!settings.HasAllNames())
    {
        Y3DPrintPhysicsCarNotLoaded(name);
        return nullptr;
    }

    // The unique_ptr owns the car until the end, so every early return below destroys the
    // half-built car.
    auto car = std::make_unique<PhysicsCar>(renderManager->GetPhysicsWorld());
    car->SetChassis(settings.chassis);
    // A car without its chassis or a wheel would drive, or draw, half a car: none is made.
    if (!car->HasVehicle())
    {
        Y3DPrintPhysicsCarNotLoaded(name);
        return nullptr;
    }
    // The front wheels steer.
    struct Wheel
    {
        const CString& node;
        bool isFront;
    };
    // The order is fixed: front left, front right, rear left, rear right. Wheels are added to the
    // car in that order.
    const Wheel wheels[] = {
        {settings.frontLeftTire, true},
        {settings.frontRightTire, true},
        {settings.rearLeftTire, false},
        {settings.rearRightTire, false},
    };
    for (const Wheel& wheel : wheels)
    {
        // One wheel node that cannot be had drops the whole car, even after earlier wheels were
        // added to it.
        Group* node = ResolveGroupRef(wheel.node);
        if (!node)
        {
            Y3DPrintPhysicsCarNotLoaded(name);
            return nullptr;
        }
        if (wheel.isFront)
            car->AddWheel(true, true, 1, settings.frontTireRadius, settings.frontSuspensionHeight,
                          settings.frontSuspensionStiffness, settings.frontSuspensionDamping,
                          settings.frontSuspensionCompression, settings.frontFriction,
                          settings.frontRollInfluence, node);
        else
            car->AddWheel(false, true, 0, settings.rearTireRadius, settings.rearSuspensionHeight,
                          settings.rearSuspensionStiffness, settings.rearSuspensionDamping,
                          settings.rearSuspensionCompression, settings.rearFriction,
                          settings.rearRollInfluence, node);
    }
    car->SetPower(settings.gasPower, settings.reversePower, settings.breakPower, settings.turn);
    // The pointer is read before release(), because release() hands the raw pointer to
    // AddPhysicsCar and leaves the unique_ptr empty.
    PhysicsCar* made = car.get();
    renderManager->AddPhysicsCar(car.release());
    return made;
}

} // namespace Mox
