#pragma once
// Settings of the product itself, shared by the pictures it makes.

#include <string_view>

namespace vessik::app {

/// The product's web address as the meet card and the share cards print it.
inline constexpr std::string_view productWebAddress = "vessik.app";

/// The product's social handle as the sort's share card prints it.
inline constexpr std::string_view productSocialHandle = "@VESSIKAPP";

}  // namespace vessik::app
