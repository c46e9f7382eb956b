import QtQuick

// The guest panel alone in its container (the front desk scene's keys and "width").
FrontDeskScene { part: "guest-panel" }
