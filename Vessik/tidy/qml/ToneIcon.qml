import QtQuick
import Vessik.Look

// How a line reads at a glance: a green check, a dim info mark or an amber warning.
Symbol {
    property string tone: "info"
    name: tone === "ok" ? "checkmark" : tone === "warn" ? "exclamationmark.triangle.fill"
                                                        : "info.circle"
    size: 12
    weight: tone === "ok" ? Font.Bold : Font.Normal
    width: 14
    height: 14
    color: tone === "ok" ? Colors.okGreen : tone === "warn" ? Colors.warnAmber : Colors.inkDim
    Accessible.ignored: true
}
