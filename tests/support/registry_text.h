// What the tests read of a registry tree: its whole text, a value by name,
// every key's path.
#ifndef PENDRAKE_TESTS_SUPPORT_REGISTRY_TEXT_H_
#define PENDRAKE_TESTS_SUPPORT_REGISTRY_TEXT_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/regedit4.h"

namespace pendrake {

/// The tree's REGEDIT4 text, as the store writes it.
std::string Regedit4Text(const RegistryTree& tree);

/// The value `name` of `key` (names compared without regard to the case of
/// ASCII letters, as the registry compares them); nothing when there is no
/// such value or key.
std::optional<RegistryValue> ValueIn(const RegistryTree& tree, const std::string& key,
                                     const std::string& name);

/// Every key's path as the tree holds it, in the tree's order (parents
/// before their subkeys), the root ("") first.
std::vector<std::string> KeyPathsOf(const RegistryTree& tree);

}  // namespace pendrake

#endif  // PENDRAKE_TESTS_SUPPORT_REGISTRY_TEXT_H_
