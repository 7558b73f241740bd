/*
 * Matches the reported model exactly against four old device identifiers.
 */
#include "app/DeviceModel.h"

namespace Mox {

bool IsOldPhoneModel(const std::string& model)
{
    return model == "iPhone1,1" || model == "iPod1,1" || model == "iPhone1,2" || model == "iPod2,1";
}

} // namespace Mox
