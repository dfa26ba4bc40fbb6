// The Windows backend's registry object over HKEY_CURRENT_USER.
#ifndef PENDRAKE_PLATFORM_WIN32_REGISTRY_WIN32_H_
#define PENDRAKE_PLATFORM_WIN32_REGISTRY_WIN32_H_

#include <memory>
#include <string>

#include "platform/platform.h"

namespace pendrake {

std::unique_ptr<Registry> OpenWin32Registry();

/// The computer's name (GetComputerNameA); empty when there is none.
std::string ComputerNameOf();

/// The name the user logged on with (GetUserNameA); empty when nobody
/// logged on.
std::string LogonName();

}  // namespace pendrake

#endif  // PENDRAKE_PLATFORM_WIN32_REGISTRY_WIN32_H_
