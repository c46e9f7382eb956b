import QtQuick
import Vessik.Look

// What a permission row offers by its state: "Allow", the "Allowed" badge, "Open Settings", or
// the disabled "On first card".
Item {
    id: allow
    property string accessState: "unknown"
    property bool primary: false
    signal activated()

    implicitWidth: allow.accessState === "allowed" ? badge.implicitWidth : button.implicitWidth
    implicitHeight: allow.accessState === "allowed" ? badge.implicitHeight : button.implicitHeight

    StatusBadge {
        id: badge
        anchors.verticalCenter: parent.verticalCenter
        visible: allow.accessState === "allowed"
        status: "ok"
        text: "Allowed"
    }
    StyledButton {
        id: button
        anchors.verticalCenter: parent.verticalCenter
        visible: allow.accessState !== "allowed"
        buttonStyle: allow.accessState === "unknown" && allow.primary ? "primary" : "ghost"
        text: allow.accessState === "denied" ? "Open Settings"
            : allow.accessState === "onFirstCard" ? "On first card" : "Allow"
        enabled: allow.accessState !== "onFirstCard"
        opacity: enabled ? (down ? 0.85 : 1) : 0.45
        onClicked: allow.activated()
    }
}
