import QtQuick
import Vessik.Look

// Progress as a train on a rail: at the fraction done, or shuttling while the amount of work is
// unknown (progress undefined, NaN or infinite). Takes the width it is given, 18 high.
Item {
    id: train
    property var progress: undefined

    implicitHeight: 18
    Accessible.role: Accessible.ProgressBar
    Accessible.name: drawing.label

    TrainDrawing {
        id: drawing
        x: -20
        width: train.width + 40
        height: 18
        railWidth: train.width
        progress: train.progress
        Accessible.ignored: true
    }
}
