import QtQuick

// The folder panel alone in its container (the front desk scene's keys and "width").
FrontDeskScene { part: "folder-panel" }
