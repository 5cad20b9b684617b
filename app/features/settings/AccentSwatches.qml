import QtQuick
import Velmora

// The nine preset accents and the custom one, wrapped into even rows. A preset is selected
// when the accent is exactly its colour; any other accent selects the custom swatch.
Item {
    id: swatches
    property color accent: Theme.defaultAccent
    signal presetChosen(color c)
    signal customChosen()

    readonly property int count: 10
    readonly property int presetIndex: SettingsRules.presetIndex(accent)
    readonly property real gap: SettingsRules.swatchSpacing(count, width)
    readonly property real blockWidth: SettingsRules.swatchBlockWidth(count, width, gap)
    implicitHeight: grid.implicitHeight

    // Rows of equal length (the last may be shorter), 12 px apart.
    Grid {
        id: grid
        objectName: "swatch-grid"
        width: swatches.blockWidth
        columns: Math.max(1, Math.min(swatches.count, Math.floor((swatches.blockWidth + swatches.gap) / (48 + swatches.gap))))
        columnSpacing: swatches.gap
        rowSpacing: 12
        Repeater {
            model: SettingsRules.presets
            delegate: AccentSwatch {
                id: preset
                required property var modelData
                required property int index
                objectName: "swatch-" + index
                name: modelData.name
                color: modelData.color
                // A swatch reads its grid: qmllint 6.4 reports any id read across a delegate's
                // edge (it has no way to declare the delegate bound to this file).
                selected: swatches.presetIndex === index // qmllint disable unqualified
                onTapped: swatches.presetChosen(modelData.color) // qmllint disable unqualified
                // Each swatch scales in 30 ms after the one before, hidden until its turn.
                SequentialAnimation on appear {
                    running: true
                    PropertyAction { value: 0 }
                    PauseAnimation { duration: 30 * preset.index }
                    NumberAnimation { from: 0; to: 1; duration: Theme.popInMs; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
                }
            }
        }
        AccentSwatch {
            objectName: "swatch-custom"
            name: "Custom colour"
            wheel: swatches.presetIndex < 0 ? false : true
            color: swatches.presetIndex < 0 ? swatches.accent : "transparent"
            selected: swatches.presetIndex < 0
            onTapped: swatches.customChosen()
        }
    }
}
