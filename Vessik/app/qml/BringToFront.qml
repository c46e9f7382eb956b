import QtQuick

// An empty background that brings its window to the front when it appears.
Item {
    Component.onCompleted: {
        if (Window.window) {
            Window.window.raise()
            Window.window.requestActivate()
        }
    }
}
