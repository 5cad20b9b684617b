import QtQuick
import QtQuick.Controls.Basic
// Debian's Qt 6.4 ships this module without its private part's type file; qmllint reports
// the import though every type used here resolves.
import Qt5Compat.GraphicalEffects // qmllint disable import
import Velmora

// One accent circle: the colour (or, for the custom swatch without a custom accent, a colour
// wheel with a pen), a ring and a check mark when selected, a tooltip with its name.
PressTarget {
    id: swatch
    property string name: ""
    property color color: "transparent"
    property bool wheel: false
    property bool selected: false
    property real appear: 1
    signal tapped()

    width: 48
    height: 48
    circle: true
    ringOutset: 3
    Accessible.role: Accessible.Button
    Accessible.name: name + " accent"
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: swatch.tapped()
    onActivated: swatch.tapped()
    AppToolTip { shown: swatch.hovered && swatch.name !== ""; delay: 500; text: swatch.name }

    readonly property color markColor: wheel ? "white" : SettingsRules.onFillFor(color)

    Item {
        width: 48
        height: 48
        scale: swatch.appear
        Rectangle {
            id: ring
            anchors.fill: parent
            radius: 24
            color: "transparent"
            border.width: 2.5
            border.color: swatch.selected ? (swatch.wheel ? Theme.onSurfaceVariant : swatch.color) : "transparent"
            Behavior on border.color { ColorAnimation { duration: 250 } }
        }
        Rectangle {
            id: dot
            anchors.fill: parent
            anchors.margins: 5.5
            radius: width / 2
            color: swatch.wheel ? "transparent" : swatch.color
            Behavior on color { ColorAnimation { duration: 250 } }
        }
        ConicalGradient {
            visible: swatch.wheel
            anchors.fill: dot
            angle: 90
            source: Rectangle { width: dot.width; height: dot.height; radius: dot.width / 2; visible: false }
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#ff0000" }
                GradientStop { position: 0.14; color: "#ff8000" }
                GradientStop { position: 0.28; color: "#ffff00" }
                GradientStop { position: 0.43; color: "#00ff00" }
                GradientStop { position: 0.57; color: "#00ffff" }
                GradientStop { position: 0.71; color: "#0000ff" }
                GradientStop { position: 0.86; color: "#ff00ff" }
                GradientStop { position: 1.0; color: "#ff0000" }
            }
        }
        AppIcon {
            anchors.centerIn: parent
            visible: swatch.wheel && !swatch.selected
            width: 18; height: 18; size: 18
            strokeWidth: 2.2
            icon: "pencil"
            color: "white"
        }
        AppIcon {
            objectName: "swatch-check"
            anchors.centerIn: parent
            width: 20; height: 20; size: 20
            strokeWidth: 2.6
            icon: "check"
            color: swatch.markColor
            opacity: swatch.selected ? 1 : 0
            scale: swatch.selected ? 1 : 0.5
            Behavior on opacity { NumberAnimation { duration: Theme.hoverFadeMs } }
            Behavior on scale { NumberAnimation { duration: Theme.hoverFadeMs; easing.type: Easing.OutCubic } }
        }
        TapHandler { onTapped: swatch.tapped() }
    }
}
