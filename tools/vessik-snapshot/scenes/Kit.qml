import QtQuick
import Vessik.Look

// Every colour, type style, symbol and button state of the kit on one sheet.
Item {
    property var fixture: ({})
    implicitWidth: 900
    implicitHeight: sheet.implicitHeight + 32

    readonly property var dynamicNames: ["canvas", "surface", "surfaceRaised", "surfaceHover",
        "hairline", "lineStrong", "ink", "inkDim", "brassInk", "okGreen", "warnAmber", "badRed",
        "stampScrim", "codeCyan", "agentMagenta"]
    readonly property var fixedNames: ["brass", "brassBright", "onBrass", "brassDark", "paper",
        "paperInk", "paperInkDim", "paperRule", "stampGreen", "inkOnDark", "inkDimOnDark",
        "screenBlack", "phoneBody", "phoneTile", "phoneEdge", "cardBody", "cardEdge"]
    readonly property var mascotNames: ["figureBrass", "skin", "skinShade", "hairBrown",
        "featureDark", "blush", "mouthRed", "shadesBlack", "tan", "darkBrown", "deepGreen",
        "nearBlack", "offWhite", "figureShadow"]
    readonly property var outfitNames: ["forest", "navy", "burgundy", "charcoal", "sky", "plum"]
    readonly property var styleNames: ["heroDisplay", "display", "serifTitle", "serifItalic",
        "bigTitle", "title", "heading", "ticketNumber", "bodyLarge", "lead", "body", "ghostLabel",
        "bodyStrong", "rowTitle", "buttonLabel", "small", "ghostLabelSmall", "smallStrong",
        "buttonLabelSmall", "caption", "micro", "monoTag", "stampLarge", "stampSmall"]
    readonly property var symbolNames: ["checkmark", "xmark", "exclamationmark",
        "exclamationmark.triangle.fill", "questionmark", "externaldrive", "lock.fill",
        "lock.shield", "chevron.up", "chevron.down", "plus", "ellipsis", "folder", "house",
        "arrow.up.right", "arrow.up.circle.fill", "checkmark.circle.fill", "camera",
        "camera.on.rectangle", "square.and.arrow.up", "text.book.closed", "eject"]

    component Swatches: Flow {
        property var names: []
        width: 868
        spacing: 6
        Repeater {
            model: parent.names
            Column {
                spacing: 2
                Rectangle {
                    width: 44
                    height: 28
                    radius: 4
                    color: Colors.named(modelData)
                    border.color: Colors.hairline
                }
                Text {
                    width: 44
                    text: modelData
                    textFormat: Text.PlainText
                    // A swatch's name is a caption under it; long names shorten.
                    elide: Text.ElideRight
                    LayoutCheck.mayOverflow: true
                    font: Type.micro
                    color: Colors.inkDim
                }
            }
        }
    }

    Column {
        id: sheet
        x: 16
        y: 16
        spacing: 14

        Swatches { names: dynamicNames }
        Swatches { names: fixedNames }
        Swatches { names: mascotNames }
        Swatches {
            names: {
                const all = []
                for (const o of outfitNames)
                    all.push(o + ".color", o + ".lighter", o + ".darker")
                return all
            }
        }
        Flow {
            width: 868
            spacing: 14
            Repeater {
                model: styleNames
                Text {
                    text: modelData
                    textFormat: Text.PlainText
                    font: Type.style(modelData)
                    color: Colors.ink
                }
            }
        }
        Flow {
            width: 868
            spacing: 12
            Repeater {
                model: symbolNames
                Symbol {
                    name: modelData
                    size: 20
                    weight: Font.DemiBold
                    color: Colors.ink
                }
            }
        }
        Flow {
            width: 868
            spacing: 10
            Repeater {
                model: [["primary", false, false, false], ["primary", true, false, false],
                        ["primary", false, true, false], ["primary", false, false, true],
                        ["ghost", false, false, false], ["ghost", true, false, false],
                        ["ghost", false, true, false], ["ghost", false, false, true],
                        ["quiet", false, false, false], ["quiet", false, false, true]]
                StyledButton {
                    buttonStyle: modelData[0]
                    small: modelData[1]
                    hovering: modelData[2]
                    down: modelData[3]
                    text: modelData[0] + (modelData[1] ? " small" : "") +
                          (modelData[2] ? " hover" : "") + (modelData[3] ? " pressed" : "")
                }
            }
        }
        Row {
            spacing: 16
            StatusBadge { status: "ok"; text: "Clear" }
            StatusBadge { status: "warn"; text: "Partial" }
            StatusBadge { status: "bad"; text: "Not safe" }
            VessikSegmented { options: ["Calm", "Hype", "Facts"]; selection: "Hype" }
        }
    }
}
