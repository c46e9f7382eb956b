#pragma once
// The app's one name on the desktop, in reverse-DNS form: its launcher is "<appId>.desktop", its
// icon in the icon theme and its AppStream component are named <appId>, and the running windows
// say they belong to that launcher. The build reads the value from this line.

namespace vessik::app {

inline constexpr const char* appId = "app.vessik.Vessik";

}  // namespace vessik::app
