import QtQuick

// Stands in until its screen is built.
StandIn {
    property var tidier
    name: "HandBackTally"
}
